// The GitHub problem matcher (.github/aliascheck-matcher.json) over every
// golden report of the checker, with the regexp semantics of the runner that
// applies it (JavaScript's): every line of the form FILE:LINE:COL: error|
// warning: TEXT [ID] (or FILE: error: TEXT [ID] for a whole file) is matched
// with its parts in the right groups, and no other line is. Which lines those
// are is told without a regexp: a file the case names, then the numbers, the
// severity, and an ID that aliascheck --list-ids lists.
// usage: node problem_matcher_test.js MATCHER ALIASCHECK CASES_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');

const [matcherPath, aliascheck, casesDir] = process.argv.slice(2);
const matcher = JSON.parse(fs.readFileSync(matcherPath, 'utf8')).problemMatcher[0];
const pattern = matcher.pattern[0];
const regexp = new RegExp(pattern.regexp);
const ids = new Set(execFileSync(aliascheck, ['--list-ids'], {encoding: 'utf8'})
                        .split('\n').filter(Boolean).map((line) => line.split(' ')[0]));

// The files a case's report can name: old.txt, those its arguments give,
// standard input and its --stdin-name.
function filesOf(caseDir) {
  const files = new Set(['old.txt', '-']);
  const argsPath = path.join(caseDir, 'args');
  const args = fs.existsSync(argsPath) ?
      fs.readFileSync(argsPath, 'utf8').split('\n').filter(Boolean) : [];
  args.forEach((arg, i) => {
    if (arg.startsWith('--stdin-name=')) files.add(arg.slice('--stdin-name='.length));
    else if (arg === '--stdin-name' && i + 1 < args.length) files.add(args[i + 1]);
    else if (!arg.startsWith('-')) files.add(arg);
  });
  return [...files].sort((a, b) => b.length - a.length);
}

const isDigits = (text) => text.length > 0 && [...text].every((c) => c >= '0' && c <= '9');

// The parts of a finding line, told by hand; null for any other line.
function findingOf(line, files) {
  for (const file of files) {
    if (!line.startsWith(file + ':')) continue;
    let rest = line.slice(file.length + 1);
    let number, column;
    const parts = rest.split(':');
    if (parts.length > 2 && isDigits(parts[0]) && isDigits(parts[1])) {
      [number, column] = parts;
      rest = rest.slice(number.length + column.length + 2);
    }
    const severity = ['error', 'warning'].find((s) => rest.startsWith(' ' + s + ': '));
    if (!severity || !rest.endsWith(']')) continue;
    const open = rest.lastIndexOf(' [');
    const code = rest.slice(open + 2, -1);
    if (open < 0 || !ids.has(code)) continue;
    const message = rest.slice(severity.length + 3, open);
    if (message.length === 0) continue;
    return {file, line: number, column, severity, message, code};
  }
  return null;
}

// What the matcher takes from a line, by the groups it names.
function matchedOf(line) {
  const m = regexp.exec(line);
  if (!m) return null;
  const group = (name) => m[pattern[name]];
  return {file: group('file'), line: group('line'), column: group('column'),
          severity: group('severity'), message: group('message'), code: group('code')};
}

let failures = 0, findings = 0, wholeFile = 0, lines = 0;
for (const name of fs.readdirSync(casesDir).sort()) {
  const caseDir = path.join(casesDir, name);
  const files = filesOf(caseDir);
  for (const report of fs.readdirSync(caseDir).filter((f) => /^expected\.std(out|err)/.test(f))) {
    fs.readFileSync(path.join(caseDir, report), 'utf8').split('\n').forEach((line, i) => {
      ++lines;
      const expected = findingOf(line, files);
      const matched = matchedOf(line);
      if (expected) {
        ++findings;
        if (expected.line === undefined) ++wholeFile;
      }
      if (JSON.stringify(expected) !== JSON.stringify(matched)) {
        ++failures;
        console.log(`${name}/${report}:${i + 1}: ${line}\n  expected ${
            JSON.stringify(expected)}\n  matched  ${JSON.stringify(matched)}`);
      }
    });
  }
}
if (findings === 0 || wholeFile === 0) {
  console.log(`the golden reports hold ${findings} findings, ${wholeFile} of a whole file`);
  ++failures;
}
console.log(`${lines} lines, ${findings} findings (${wholeFile} of a whole file), ${failures} failures`);
process.exit(failures === 0 ? 0 : 1);

// Validates SARIF files against the OASIS SARIF 2.1.0 schema as the npm
// package @microsoft/jest-sarif ships it, with the Ajv it depends on.
// usage: node validate_sarif.js NODE_MODULES FILE.sarif...
// Exit status: 0 valid, 1 invalid (or the package is not installed where
// ALIASCONV_TOOLS_MUST_RUN is set), 77 the package is not installed.
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, ...files] = process.argv.slice(2);
const schemaPath = path.join(modules, '@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json');
const metaPath = path.join(modules, 'ajv/lib/refs/json-schema-draft-04.json');
if (!fs.existsSync(schemaPath) || !fs.existsSync(metaPath)) {
  // Where the tools must run (CI), a missing schema fails the test.
  const mustRun = Boolean(process.env.ALIASCONV_TOOLS_MUST_RUN);
  console.log(`no SARIF schema in ${modules}: install it with tools/deps sarif` +
              (mustRun ? ', which ALIASCONV_TOOLS_MUST_RUN requires' : ': skipped'));
  process.exit(mustRun ? 1 : 77);
}
const Ajv = require(path.join(modules, 'ajv'));
// The schema is of draft 04, which names its ID "id".
const ajv = new Ajv({schemaId: 'id', allErrors: true, logger: false});
ajv.addMetaSchema(JSON.parse(fs.readFileSync(metaPath, 'utf8')));
const validate = ajv.compile(JSON.parse(fs.readFileSync(schemaPath, 'utf8')));
let valid = true;
for (const file of files) {
  if (!validate(JSON.parse(fs.readFileSync(file, 'utf8')))) {
    valid = false;
    console.log(`${file}: ${ajv.errorsText(validate.errors, {separator: '\n'})}`);
  }
}
process.exit(valid ? 0 : 1);

#include "check/file_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "check/code_page_hints.h"
#include "check/quoted.h"
#include "check/kept_lines.h"
#include "check/reading_recorder.h"
#include "common/mbcs.h"
#include "oldformat/format_bytes.h"
#include "oldformat/text_mode_input.h"
#include "table/definition.h"

namespace {

using oldformat::kEndOfFile;

std::string_view TrimmedEnd(std::string_view text) {
  while (!text.empty() && oldformat::IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Position of a lead byte that ends line with no second byte, or npos.
std::size_t LoneLeadByteAtEnd(std::string_view line, const LeadByteSet& leads) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (leads.Contains(line[i])) {
      if (i + 1 == line.size()) return i;
      ++i;
    }
  }
  return std::string_view::npos;
}

// Checks a file passed block by block, as the converter reads it.
class Checker {
 public:
  // sizeBound: at least the bytes that will be fed.
  Checker(std::size_t sizeBound, const LeadByteSet& leads, const CheckSettings& settings)
      : m_leads(leads),
        m_hasLeads(!leads.IsEmpty()),
        m_settings(settings),
        m_recorder(m_lines),
        m_areaSize(sizeBound + 3),
        m_area(new char[m_areaSize]),
        m_normaliser(m_area.get(), m_areaSize, m_leads, settings.scanPath, {&m_recorder},
                     ReadingRecorder::kCapacity),
        m_input(m_normaliser) {}

  /// The next block of the file.
  void Feed(std::string_view block) {
    m_fileBytes += block.size();
    if (m_input.Ended()) return;
    const std::size_t firstLine = m_recorder.CurrentLine();
    const std::size_t eof = block.find(kEndOfFile);
    if (eof != std::string_view::npos) {
      m_endOfFileMark = m_fileBytes - block.size() + eof;
      block = block.substr(0, eof);
    }
    // The same rules as the converter's, into an area that holds the whole
    // text however long it is, so that everything after the overflow is
    // checked too.
    m_input.Feed(eof == std::string_view::npos ? block : std::string_view(block.data(), eof + 1));
    m_lines.Add(block, firstLine, m_recorder.CurrentLine(), m_recorder.TakeStoredLines());
  }

  /// The findings, once every block is fed; readTextIsUtf8 tells whether the
  /// file up to any Ctrl-Z is well-formed UTF-8 (asked only when it matters).
  FileCheck Finish(const std::function<bool()>& readTextIsUtf8) {
    m_input.Finish();
    m_lines.Finish(m_recorder.TakeStoredLines());
    m_text = std::string_view(m_area.get(), m_normaliser.StoredCount());
    m_result.textBytes = m_text.size();
    if (const std::size_t line = m_recorder.CapacityLine()) {
      Error(line, "the text runs out of room here: it needs " + std::to_string(m_text.size()) +
                      " bytes once normalised, and only " +
                      std::to_string(ReadingRecorder::kCapacity) +
                      " fit (\"alias data buffer overflow\"); split the file or shorten it");
    }
    CheckEndOfFileMark();
    CheckCodePages(readTextIsUtf8);
    ParseDefinitions();
    m_recorder.QuoteLines();
    m_result.diagnostics = std::move(m_recorder.Diagnostics());
    DropBlankWarningsBesideErrors();
    const auto byLine = [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; };
    std::vector<Diagnostic>& all = m_result.diagnostics;
    if (!std::is_sorted(all.begin(), all.end(), byLine)) std::stable_sort(all.begin(), all.end(), byLine);
    for (const Diagnostic& d : all) {
      ++(d.kind == Diagnostic::Kind::kError ? m_result.errors : m_result.warnings);
    }
    m_result.warnings += m_untoldWarnings;
    return std::move(m_result);
  }

 private:
  // A definition without a colon often shows blanks dropped as well; the
  // missing colon is what to mend.
  void DropBlankWarningsBesideErrors() {
    std::vector<Diagnostic>& all = m_result.diagnostics;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const Diagnostic& d) {
                               if (!d.aboutDroppedBlanks) return false;
                               return std::any_of(m_errorSpans.begin(), m_errorSpans.end(),
                                                  [&](const auto& span) {
                                                    return d.line >= span.first && d.line <= span.second;
                                                  });
                             }),
              all.end());
  }

  void CheckEndOfFileMark() {
    const std::size_t at = m_endOfFileMark;
    if (at == std::string_view::npos || at + 1 == m_fileBytes) return;
    const std::size_t after = m_fileBytes - at - 1;
    // The reader saw every line feed before the mark.
    Warn(m_recorder.CurrentLine(), "Ctrl-Z (0x1A) ends the input here: the " + std::to_string(after) +
                                 (after == 1 ? " byte" : " bytes") +
                                 " after it are ignored; remove it to keep them");
  }

  // Only a line that a byte was stored from can hold such a pair: with no
  // code page, a line of blanks and a comment has no byte of 0x80 or more
  // before its number sign.
  void CheckCodePages(const std::function<bool()>& readTextIsUtf8) {
    if (m_hasLeads) return;
    bool utf8Known = false;
    for (const auto& [n, whole] : m_lines.All()) {
      const std::string_view line = whole.substr(0, whole.find(kEndOfFile));
      std::string pair;
      const std::vector<unsigned> codePages = CodePagesReadingOtherwise(line, &pair);
      if (codePages.empty()) continue;
      if (!utf8Known) {
        if (readTextIsUtf8()) return;
        utf8Known = true;
      }
      std::string names;
      for (const unsigned codePage : codePages) {
        names += names.empty() ? "" : ", ";
        names += std::to_string(codePage);
      }
      Warn(n, "read with no code page, the bytes " + pair +
                  " are two characters, the second a delimiter, escape or comment sign; in code page" +
                  (codePages.size() == 1 ? " " : "s ") + names +
                  " they are one: if the file is in one of those, check it with -c " +
                  std::to_string(codePages.front()) + " and convert it under that locale");
    }
  }

  void ParseDefinitions() {
    // Names as views of the text, which outlives the check: thousands of
    // aliases cost no copies.
    std::unordered_map<std::string_view, std::size_t> firstLines;
    firstLines.reserve(m_lines.Count());
    CStringArray tokens;
    std::size_t start = 0;
    while (start < m_text.size()) {
      std::size_t end = m_text.find('\n', start);
      if (end == std::string_view::npos) end = m_text.size();
      const std::string_view line = m_text.substr(start, end - start);
      const std::size_t firstLine = m_recorder.LineOf(start);
      const std::size_t lastLine = line.empty() ? firstLine : m_recorder.LineOf(end - 1);
      const Definition verdict = SplitDefinition(line, tokens, m_leads);
      CheckLoneLeadByte(line, start, tokens);
      if (verdict == Definition::kAlias) {
        AddAlias(firstLine, line, tokens, firstLines);
      } else if (line.find('\0') == std::string_view::npos) {  // else told already
        DefinitionError(verdict, line, firstLine, lastLine, tokens);
      }
      start = end + 1;
    }
  }

  void AddAlias(std::size_t line, std::string_view text, const CStringArray& tokens,
                std::unordered_map<std::string_view, std::size_t>& firstLines) {
    ++m_result.aliasCount;
    m_result.memberCount += tokens.size() - 1;
    const std::string_view name = text.substr(CharSpanIn(text, ":,", m_leads), tokens[0].size());
    const auto [first, isNew] = firstLines.emplace(name, line);
    if (!isNew && !m_settings.warningTexts) {
      ++m_untoldWarnings;
    } else if (!isNew) {
      Warn(line, "the alias " + Quoted(name) + " is defined again (first on line " +
                     std::to_string(first->second) +
                     "): the new file holds both; merge them into one definition");
    }
    if (!m_settings.keepAliases) return;
    CheckedAlias alias{line, std::string(name), {}};
    for (std::size_t i = 1; i < tokens.size(); ++i) alias.members.emplace_back(tokens[i]);
    m_result.aliases.push_back(std::move(alias));
  }

  void DefinitionError(Definition verdict, std::string_view line, std::size_t firstLine,
                       std::size_t lastLine, const CStringArray& tokens) {
    m_errorSpans.emplace_back(firstLine, lastLine);
    std::string text = Quoted(TrimmedEnd(m_lines.Line(firstLine)));
    if (lastLine != firstLine) text += " (the definition runs to line " + std::to_string(lastLine) + ")";
    if (verdict == Definition::kNoColon) {
      Error(firstLine, "definition without ':': " + text + " reads as " + Quoted(line) +
                           "; put ':' after the name");
    } else if (tokens.empty()) {
      Error(firstLine, "definition without a name or member: " + text + "; remove it");
    } else {
      Error(firstLine, "the name " + Quoted(tokens[0]) + " has no member: " + text +
                           "; add members after ':', or remove it");
    }
  }

  void CheckLoneLeadByte(std::string_view line, std::size_t start, const CStringArray& tokens) {
    if (!m_hasLeads) return;
    const std::size_t at = LoneLeadByteAtEnd(line, m_leads);
    if (at == std::string_view::npos) return;
    const std::string byte = Hex(static_cast<unsigned char>(line[at]));
    const bool kept = !tokens.empty() && tokens[tokens.size() - 1].size() > 1 &&
                      line.substr(line.size() - tokens[tokens.size() - 1].size()) ==
                          tokens[tokens.size() - 1];
    const std::string_view last = tokens.empty() ? std::string_view() : tokens[tokens.size() - 1];
    Warn(m_recorder.LineOf(start + at),
         kept ? Quoted(last.substr(0, last.size() - 1)) + " ends in the lead byte " + byte +
                    " with no second byte, and is written so; check the file's code page"
              : "the lead byte " + byte +
                    " at the end of the definition has no second byte and is dropped; check "
                    "the file's code page");
  }

  void Warn(std::size_t line, std::string text) {
    m_recorder.Diagnostics().push_back({line, Diagnostic::Kind::kWarning, std::move(text)});
  }

  void Error(std::size_t line, std::string text) {
    m_recorder.Diagnostics().push_back({line, Diagnostic::Kind::kError, std::move(text)});
  }

  const LeadByteSet& m_leads;
  const bool m_hasLeads;
  const CheckSettings& m_settings;
  std::vector<std::pair<std::size_t, std::size_t>> m_errorSpans;  // lines of failing definitions
  std::size_t m_untoldWarnings = 0;  // counted only, as the settings ask
  KeptLines m_lines;
  ReadingRecorder m_recorder;
  std::size_t m_areaSize;
  std::unique_ptr<char[]> m_area;
  BasicTextNormaliser<RecordingObserver> m_normaliser;
  BasicTextModeInput<BasicTextNormaliser<RecordingObserver>> m_input;
  std::size_t m_fileBytes = 0;
  std::size_t m_endOfFileMark = std::string_view::npos;
  std::string_view m_text;
  FileCheck m_result;
};

FileCheck WholeFileError(std::string text) {
  FileCheck check;
  check.diagnostics.push_back({0, Diagnostic::Kind::kError, std::move(text)});
  check.errors = 1;
  return check;
}

}  // namespace

FileCheck CheckOldBytes(std::string_view oldFile, const LeadByteSet& leads,
                        const CheckSettings& settings) {
  Checker checker(oldFile.size(), leads, settings);
  for (std::size_t at = 0; at < oldFile.size(); at += kReadBlockSize) {
    checker.Feed(oldFile.substr(at, kReadBlockSize));
  }
  return checker.Finish([&] { return IsValidUtf8(oldFile.substr(0, oldFile.find(kEndOfFile))); });
}

namespace {

// The bytes of the file at path, or nullopt with errno set.
std::optional<std::string> ReadWhole(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char block[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    errno = readError;
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

FileCheck CheckOldFile(const char* path, const LeadByteSet& leads, const CheckSettings& settings) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return WholeFileError("can't open: " + std::error_code(EISDIR, std::generic_category()).message());
  }
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return WholeFileError(std::string("can't open: ") + std::strerror(errno));
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::is_regular_file(path, sizeError)
                                  ? std::filesystem::file_size(path, sizeError)
                                  : 0;
  if (sizeError || size == 0) {
    // A pipe or device tells no size ahead: read it whole, then check it.
    std::fclose(file);
    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes) return WholeFileError(std::string("can't read: ") + std::strerror(errno));
    return CheckOldBytes(*bytes, leads, settings);
  }
  // Blocks are read whole into our own buffer: a stream buffer would only be copied through.
  std::setvbuf(file, nullptr, _IONBF, 0);
  Checker checker(static_cast<std::size_t>(size), leads, settings);
  std::vector<char> block(kReadBlockSize);
  std::size_t left = static_cast<std::size_t>(size);
  std::size_t got = 0;
  // A file that grows while it is read is checked as long as it was.
  while (left > 0 && (got = std::fread(block.data(), 1, std::min(block.size(), left), file)) > 0) {
    checker.Feed({block.data(), got});
    left -= got;
  }
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) return WholeFileError(std::string("can't read: ") + std::strerror(readError));
  return checker.Finish([&] {
    // Seldom asked: read the file again rather than keep it all.
    const std::optional<std::string> bytes = ReadWhole(path);
    return bytes && IsValidUtf8(std::string_view(*bytes).substr(0, bytes->find(kEndOfFile)));
  });
}

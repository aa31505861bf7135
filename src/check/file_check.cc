#include "check/file_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "check/code_page_hints.h"
#include "check/quoted.h"
#include "check/raw_lines.h"
#include "check/reading_recorder.h"
#include "common/mbcs.h"
#include "oldformat/text_mode_input.h"
#include "table/definition.h"

namespace {

constexpr char kEndOfFile = '\x1A';

std::string_view TrimmedEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Hex(unsigned char b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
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

class Checker {
 public:
  Checker(std::string_view oldFile, const LeadByteSet& leads, const CheckSettings& settings)
      : m_oldFile(oldFile),
        m_leads(leads),
        m_hasLeads(!leads.IsEmpty()),
        m_settings(settings),
        m_lines(oldFile),
        m_recorder(m_lines) {}

  FileCheck Run() {
    Normalise();
    CheckEndOfFileMark();
    CheckCodePages();
    ParseDefinitions();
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
  // The same rules as the converter's, into an area that holds the whole
  // text however long it is, so that everything after the overflow is
  // checked too.
  void Normalise() {
    const std::size_t size = m_oldFile.size() + 3;
    m_area.reset(new char[size]);
    BasicTextNormaliser<RecordingObserver> normaliser(m_area.get(), size, m_leads, {&m_recorder});
    NormaliseBlocks(m_oldFile, normaliser);
    m_text = std::string_view(m_area.get(), normaliser.StoredCount());
    m_result.textBytes = m_text.size();
    if (const std::size_t line = m_recorder.CapacityLine()) {
      Error(line, "the text runs out of room here: it needs " + std::to_string(m_text.size()) +
                      " bytes once normalised, and only " +
                      std::to_string(ReadingRecorder::kCapacity) +
                      " fit (\"alias data buffer overflow\"); split the file or shorten it");
    }
  }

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
    const std::size_t at = m_oldFile.find(kEndOfFile);
    if (at == std::string_view::npos || at + 1 == m_oldFile.size()) return;
    const std::size_t after = m_oldFile.size() - at - 1;
    Warn(m_lines.LineAt(at), "Ctrl-Z (0x1A) ends the input here: the " + std::to_string(after) +
                                 (after == 1 ? " byte" : " bytes") +
                                 " after it are ignored; remove it to keep them");
  }

  void CheckCodePages() {
    if (m_hasLeads) return;
    const std::string_view read = m_oldFile.substr(0, m_oldFile.find(kEndOfFile));
    if (IsValidUtf8(read)) return;
    const RawLines lines(read);
    for (std::size_t n = 1; n <= lines.Count(); ++n) {
      std::string pair;
      const std::vector<unsigned> codePages = CodePagesReadingOtherwise(lines.Line(n), &pair);
      if (codePages.empty()) continue;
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

  std::string_view m_oldFile;
  const LeadByteSet& m_leads;
  const bool m_hasLeads;
  const CheckSettings& m_settings;
  std::vector<std::pair<std::size_t, std::size_t>> m_errorSpans;
  std::size_t m_untoldWarnings = 0;  // counted only, as the settings ask  // lines of failing definitions
  RawLines m_lines;
  ReadingRecorder m_recorder;
  std::unique_ptr<char[]> m_area;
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
  return Checker(oldFile, leads, settings).Run();
}

FileCheck CheckOldFile(const char* path, const LeadByteSet& leads, const CheckSettings& settings) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return WholeFileError("can't open: " + std::error_code(EISDIR, std::generic_category()).message());
  }
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return WholeFileError(std::string("can't open: ") + std::strerror(errno));
  std::string bytes;
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
  if (!sizeError) bytes.reserve(static_cast<std::size_t>(size));
  char block[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) return WholeFileError(std::string("can't read: ") + std::strerror(readError));
  return CheckOldBytes(bytes, leads, settings);
}

/*
 * Finds members of an alias definition that the old format writes otherwise than meant: includes,
 * special targets, members cut by ':' or ',', double quotes left open, and members that name the
 * alias itself. MemberFindings reads the members with WrittenMembers and converts each candidate
 * with ConvertedPieces. It words its finding from those pieces, and appends each finding's span to
 * told. The helpers compare ASCII letters without case, tell bytes inside double quotes from those
 * outside, and describe what a mail server would do with the pieces.
 */
#include "check/rules/member_findings.h"

#include <string>
#include <utility>

#include "check/findings/quoted.h"
#include "check/reading/written_members.h"
#include "check/rules/message.h"

namespace {

// Matched as prefixes without case, so ":FAIL: no such user" is a special target.
constexpr std::string_view kSpecialTargets[] = {
    ":fail:", ":defer:", ":blackhole:", ":unknown:", "error:"};

// Folds only ASCII letters. All other bytes, lead bytes among them, compare as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualFolded(text.substr(0, prefix.size()), prefix);
}

// The file an include names: after ":include:" or "include:", or empty.
std::string_view IncludedFile(std::string_view text) {
  for (const std::string_view keyword :
       {std::string_view(":include:"), std::string_view("include:")}) {
    if (StartsFolded(text, keyword)) {
      std::string_view file = text.substr(keyword.size());
      while (!file.empty() && (file.front() == ' ' || file.front() == '\t')) file.remove_prefix(1);
      return file;
    }
  }
  return {};
}

// The keyword of an include, blanks after it left out.
std::string_view IncludeKeyword(std::string_view text, std::string_view file) {
  // file must be a view into text: the pointer difference is the keyword's length. ":include:
  // /etc/x" gives ":include:".
  std::string_view keyword = text.substr(0, static_cast<std::size_t>(file.data() - text.data()));
  while (!keyword.empty() && (keyword.back() == ' ' || keyword.back() == '\t'))
    keyword.remove_suffix(1);
  return keyword;
}

std::string_view SpecialTarget(std::string_view text) {
  for (const std::string_view keyword : kSpecialTargets) {
    // The target is returned in text's own spelling, so messages quote it as written.
    if (StartsFolded(text, keyword)) return text.substr(0, keyword.size());
  }
  return {};
}

// True when text without its blanks is name, letters compared without case.
bool NamesWithoutBlanks(std::string_view text, std::string_view name) {
  std::size_t n = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\t') continue;
    // Blanks are skipped and the other bytes matched in order: "Post Master" names "postmaster",
    // but "postmasters" does not.
    if (n == name.size() || Lower(c) != Lower(name[n])) return false;
    ++n;
  }
  return n == name.size();
}

// 'a', 'b' and 'c'.
std::string Listed(const std::vector<std::string>& pieces) {
  if (pieces.empty()) return "nothing";
  std::string listed;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Three pieces give 'a', 'b' and 'c', two give 'a' and 'b', and none gives "nothing".
    if (i > 0) listed += i + 1 == pieces.size() ? " and " : ", ";
    listed += Quoted(pieces[i]);
  }
  return listed;
}

// What a mail server makes of members: a name is a local user, most likely
// unknown; a path is a file the message is appended to.
std::string Delivered(const std::vector<std::string>& pieces) {
  std::vector<std::string> names;
  std::vector<std::string> files;
  // piece.front() needs every piece to be non-empty. A piece that begins with '/' counts as a
  // file, and any other as a user name.
  for (const std::string& piece : pieces) (piece.front() == '/' ? files : names).push_back(piece);
  std::string said;
  if (!names.empty()) {
    said = (names.size() == 1 ? "deliver to the local user " : "deliver to the local users ") +
           Listed(names) + " (most likely unknown: a bounce)";
  }
  if (!files.empty()) {
    if (!said.empty()) said += " and ";
    said += "append each message to the file" + std::string(files.size() == 1 ? " " : "s ") +
            Listed(files);
  }
  return said;
}

// What a keyword means to the mail server that knows it.
std::string TargetMeaning(std::string_view target) {
  if (EqualFolded(target, ":blackhole:")) return "discard the mail as ':blackhole:' says";
  if (EqualFolded(target, ":defer:")) return "defer the mail as ':defer:' says";
  // Any other target, such as ":fail:", ":unknown:" or "error:", is taken as a refusal with text.
  return "refuse the mail with the text as " + Quoted(target) + " says";
}

// What the old format can do instead of a keyword for the alias name.
std::string TargetAdvice(std::string_view target, std::string_view name) {
  if (EqualFolded(target, ":blackhole:")) {
    return "to discard mail to " + Quoted(name) + ", write '/dev/null' instead";
  }
  if (EqualFolded(target, ":defer:")) {
    return "the old format cannot defer mail: list the addresses that should get it instead";
  }
  return "to refuse mail to " + Quoted(name) +
         ", remove its definition: a mail server then bounces it as to an unknown user";
}

std::string Becomes(const std::vector<std::string>& pieces) {
  if (pieces.size() == 1) return "it converts as " + Quoted(pieces[0]);
  return "it becomes " + std::to_string(pieces.size()) + " members, " + Listed(pieces);
}

// The one-byte characters of text outside double quotes that cut it, and
// those inside: which of ':' and ',' each holds.
struct Cutters {
  bool colonOutside = false;
  bool inside = false;  // ':' or ',' inside double quotes
  bool commaInside = false;
  bool colonInside = false;
  bool escaped = false;  // after a backslash outside double quotes
};

Cutters CuttersOf(std::string_view text, const LeadByteSet& leads) {
  Cutters cutters;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char b = text[i];
    // The second byte of a lead pair is skipped, so a pair whose second byte is ':', ',' or '"'
    // never counts.
    if (leads.Contains(b)) {
      ++i;
    } else if (b == '\\') {
      // A backslash before ':' or ',' outside quotes only sets escaped. The backslash always skips
      // the next byte, so that byte is not tested again.
      if (i + 1 < text.size() && (text[i + 1] == ':' || text[i + 1] == ',')) {
        if (quoted) {
          cutters.inside = true;
          (text[i + 1] == ',' ? cutters.commaInside : cutters.colonInside) = true;
        } else {
          cutters.escaped = true;
        }
      }
      ++i;
    } else if (b == '"') {
      quoted = !quoted;
    } else if (b == ':' || b == ',') {
      if (quoted) {
        cutters.inside = true;
        (b == ',' ? cutters.commaInside : cutters.colonInside) = true;
      } else if (b == ':') {
        cutters.colonOutside = true;
      }
    }
  }
  return cutters;
}

std::size_t QuoteCount(std::string_view text, const LeadByteSet& leads) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Second bytes of lead pairs are skipped, so a 0x22 in a pair does not count as a quote.
    if (leads.Contains(text[i])) {
      ++i;
    } else if (text[i] == '"') {
      ++count;
    }
  }
  return count;
}

// text with a backslash before each blank, tab and number sign that no
// backslash keeps already.
std::string KeptWhole(std::string_view text) {
  std::string kept;
  bool afterBackslash = false;
  for (const char c : text) {
    if ((c == ' ' || c == '\t' || c == '#') && !afterBackslash) kept += '\\';
    afterBackslash = c == '\\' && !afterBackslash;
    kept += c;
  }
  return kept;
}

std::string CannotHold(const Cutters& cutters) {
  // When no comma is inside, ':' is named. The caller sets colonInside for a cut that came from
  // outside quotes.
  const std::string which = cutters.commaInside && cutters.colonInside ? "':' and ','"
                            : cutters.commaInside                      ? "','"
                                                                       : "':'";
  return "the old format cannot hold " + which +
         " inside a member, not even in double quotes or after a backslash";
}

}  // namespace

std::vector<Diagnostic> MemberFindings(std::size_t firstLine,
                                       const std::vector<std::string_view>& lines,
                                       std::string_view name, const LeadByteSet& leads,
                                       const std::function<bool(std::size_t line)>& skipLine,
                                       const FixCheck& fixWorks, std::vector<ToldMember>* told) {
  std::vector<Diagnostic> findings;
  std::vector<WrittenMember> members = WrittenMembers(lines, leads);
  // A line read into the definition above is told of as a whole; but an
  // include or keyword its writer meant as a member of its own still
  // becomes members of the definition above.
  for (std::size_t n = 1; n < lines.size(); ++n) {
    // Only swallowed lines are read again here, and only for their includes and special targets.
    // member.line is then set to n, the line's index within the definition.
    if (!skipLine(firstLine + n)) continue;
    for (WrittenMember member : WrittenMembers({lines[n]}, leads)) {
      if (IncludedFile(member.text).empty() && SpecialTarget(member.text).empty()) continue;
      member.line = n;
      members.push_back(member);
    }
  }
  for (const WrittenMember& member : members) {
    const std::size_t line = firstLine + member.line;
    const std::string_view file = IncludedFile(member.text);
    const std::string_view target = SpecialTarget(member.text);
    // Plain members on a swallowed line were told of with the whole line.
    if (skipLine(line) && file.empty() && target.empty()) continue;
    // A plain member gives no finding, unless it spells the alias's own name.
    if (IsPlainMember(member.text, leads) && !NamesWithoutBlanks(member.text, name)) continue;
    const std::vector<std::string> pieces = ConvertedPieces(member.text, leads);
    // Most members give no finding: quoted only once one does.
    const auto written = [&] { return Quoted(member.text); };
    Diagnostic d;
    if (!file.empty()) {
      d = Said(line, Finding::kIncludeTarget,
               "the old format has no include: " + Quoted(IncludeKeyword(member.text, file)) +
                   " becomes " + Listed(pieces),
               {"a mail server would " + Delivered(pieces) + ", not read the addresses in it",
                "copy the addresses of " + Quoted(file) + " into this definition instead"});
    } else if (!target.empty()) {
      d = Said(line, Finding::kSpecialTarget,
               Named(target) + " has no meaning in the old format: " + written() + " " +
                   Becomes(pieces).substr(3),
               {"a mail server would " + Delivered(pieces) + ", not " + TargetMeaning(target),
                TargetAdvice(target, name)});
    } else if (pieces.size() >= 2) {
      Cutters cutters = CuttersOf(member.text, leads);
      if (cutters.escaped && !cutters.inside && !cutters.colonOutside) continue;  // told already
      // A pipe or an address with a scheme holds its colon on purpose.
      const bool meantWhole =
          member.text.front() == '|' || member.text.find("://") != std::string_view::npos;
      if (!cutters.inside && !meantWhole) {
        d = Said(line, Finding::kSecondColon,
                 "a second ':' on the line separates like ',': the member " + written() + " " +
                     Becomes(pieces).substr(3),
                 {"if they are " + std::to_string(pieces.size()) + " members, write ',' to say so",
                  "the old format cannot hold ':' inside a member"});
      } else {
        // Here inside is false only for a pipe or an address with a scheme, whose ':' outside
        // quotes cut it, so the wording names ':'.
        if (!cutters.inside) cutters.colonInside = true;
        d = Said(line, Finding::kCutMember,
                 "the member " + Named(member.text) + " is cut: " + Becomes(pieces),
                 {CannotHold(cutters) +
                  (member.text.find('|') != std::string_view::npos
                       ? ": call a wrapper script whose path and arguments hold neither"
                       : ": write it without them") +
                  ", or add the member to the new file by hand"});
      }
    } else if (pieces.size() == 1 && QuoteCount(pieces[0], leads) % 2 == 1 && member.quoted) {
      std::vector<std::string> advice;
      if (member.text.find('#') != std::string_view::npos) {
        advice.emplace_back("'#' after a blank starts a comment, even inside double quotes");
      }
      // The fix replaces the whole member with a copy in which blanks, tabs and '#' are kept by
      // backslashes.
      Fix fix{member.column, member.text.size(), KeptWhole(member.text)};
      // An empty fixWorks means fixes are off, and the advice then says to add the member by hand.
      const bool works = fixWorks && fixWorks(member.line, fix, Finding::kUnclosedQuote);
      if (!works) {
        advice.emplace_back(
            "the old format cannot write it: add the member to the new file by hand");
      }
      d = Said(line, Finding::kUnclosedQuote,
               "the double quote in " + Named(member.text) + " stays open: " + Becomes(pieces),
               std::move(advice));
      if (works) Offer(d, std::move(fix));
    } else if (pieces.size() == 1 && EqualFolded(pieces[0], name)) {
      std::vector<std::string> advice;
      if (member.text.front() == '\\') {
        advice.emplace_back("the backslash only keeps the next byte: the new file lists " +
                            Quoted(pieces[0]));
      }
      advice.emplace_back("sendmail and Postfix deliver it to the local mailbox " +
                          Quoted(pieces[0]) + ", not to the alias again: its user keeps a copy");
      advice.emplace_back("keep it, and check that the new system delivers " + Quoted(pieces[0]) +
                          " to the local mailbox too, or name the mailbox by its full address");
      d = Said(line, Finding::kSelfMember,
               "the member " + Named(member.text) + " names the alias itself: it converts as " +
                   Quoted(pieces[0]) + ", the alias's own name",
               std::move(advice));
    } else {
      continue;
    }
    d.column = member.column;
    d.length = member.text.size();
    // The told span ends inclusively: column 4 with 3 bytes covers columns 4 to 6.
    told->push_back({line, member.column, member.column + member.text.size() - 1});
    findings.push_back(std::move(d));
  }
  return findings;
}

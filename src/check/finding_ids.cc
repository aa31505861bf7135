/*
 * Maps each kind of finding to the ID and one-line help shown with it, in a table built once on
 * first use. IdOf and FindingOfId walk that table in opposite directions, so a kind and an ID pair
 * up only when one row names them both. IsErrorKind decides severity from its own fixed list of
 * kinds, apart from the table.
 */
#include "check/finding_ids.h"

const std::vector<FindingId>& FindingIds() {
  // The IDs do not always echo the enumerator names: kSwallowedLine is "joined-line", kCutMember
  // is "split-member" and kUnclosedQuote is "open-quote". Going from a kind to its ID therefore
  // means looking it up here. As a function-local static, the table is built on the first call.
  static const std::vector<FindingId> kIds = {
      {Finding::kUnreadableFile, "unreadable-file",
       "The file cannot be opened or read; aliasconv fails too."},
      {Finding::kTextTooLong, "text-too-long",
       "The normalised text needs more than the 31999 bytes aliasconv holds; split the file or "
       "shorten it."},
      {Finding::kZeroByte, "zero-byte",
       "A zero byte outside a comment fails the conversion; remove it."},
      {Finding::kMissingColon, "missing-colon",
       "A definition holds no ':'; put ':' after the name."},
      {Finding::kIndentedLine, "indented-line",
       "An indented line after a line not ending in ',' is a definition of its own; end the line "
       "before "
       "with ',' or begin this one with ','."},
      {Finding::kNoMember, "no-member",
       "A name and ':' with no member fail the conversion; add members or remove it."},
      {Finding::kEmptyDefinition, "empty-definition",
       "A definition of colons and commas only fails the conversion; remove it."},
      {Finding::kSwallowedLine, "joined-line",
       "The line before ends in ',' or ':', so this line's name becomes a member of the definition "
       "above."},
      {Finding::kDroppedBlanks, "blanks-dropped",
       "Blanks inside a name or member are dropped; escape each with a backslash to keep them."},
      {Finding::kEscapedSeparator, "escaped-separator",
       "A backslash does not keep ',' or ':' inside a name or member; rename without it."},
      {Finding::kCutMember, "split-member",
       "A ':' or ',' inside a member cuts it, quotes or not; the old format cannot hold it."},
      {Finding::kSecondColon, "second-colon",
       "A second ':' on a line separates like ','; write ',' to say so."},
      {Finding::kIncludeTarget, "include-target",
       "The old format has no include; copy the addresses in, or add the include to the new file "
       "by hand."},
      {Finding::kSpecialTarget, "special-target",
       "A keyword such as :fail: or error: becomes ordinary members; add it to the new file by "
       "hand."},
      {Finding::kSelfMember, "self-member",
       "A member converts as the alias's own name; name the mailbox by its full address."},
      {Finding::kUnclosedQuote, "open-quote",
       "A double quote is never closed in what a member becomes, mostly after a '#' that starts a "
       "comment."},
      {Finding::kCommentAfterToken, "comment-in-token",
       "A '#' right after a name or member starts a comment; escape it as '\\#' or put a blank "
       "before it."},
      {Finding::kDuplicateName, "duplicate-name",
       "A name is defined again; merge the definitions into one."},
      {Finding::kCaseTwin, "case-twin",
       "Two names differ only in case, one address to mail systems; merge them into one "
       "definition."},
      {Finding::kCtrlZ, "ctrl-z",
       "A Ctrl-Z (0x1A) ends the input and the bytes after it are ignored; remove it."},
      {Finding::kCarriageReturn, "carriage-return",
       "A carriage return not followed by a line feed stays in a name or member; remove it."},
      {Finding::kLoneLeadByte, "lone-lead-byte",
       "A two-byte lead byte ends a definition with no second byte; check the file's code page."},
      {Finding::kCodePagePair, "code-page",
       "Read with no code page, a byte pair of a two-byte code page escapes, comments or "
       "separates; check "
       "with -c."},
      // TEMPORARY until the list of findings takes this row: unknown-directive.
      {Finding::kBadDirective, "unknown-directive",
       "A '# aliascheck:' comment names an unknown keyword or ID and turns nothing off; spell it "
       "as the manual page lists it."},
  };
  // The one table lives until the program ends, so callers may keep the id and help views it hands
  // out.
  return kIds;
}

// A linear search over the rows in which the first row naming the kind wins. A kind with no row,
// such as kOther, gets an empty view.
std::string_view IdOf(Finding finding) {
  for (const FindingId& id : FindingIds()) {
    if (id.finding == finding) return id.id;
  }
  return {};
}

// Compares the whole ID byte for byte, so case and length matter: "joined-line" gives
// kSwallowedLine, while "Joined-Line" or "joined" give none.
std::optional<Finding> FindingOfId(std::string_view id) {
  for (const FindingId& known : FindingIds()) {
    if (known.id == id) return known.finding;
  }
  return std::nullopt;
}

// Exactly these seven kinds return true. Every other kind, kOther and kCtrlZ among them, falls to
// the default and returns false.
bool IsErrorKind(Finding finding) {
  switch (finding) {
    case Finding::kUnreadableFile:
    case Finding::kTextTooLong:
    case Finding::kZeroByte:
    case Finding::kMissingColon:
    case Finding::kIndentedLine:
    case Finding::kNoMember:
    case Finding::kEmptyDefinition:
      return true;
    default:
      return false;
  }
}

// The language server at the level of its protocol: messages in, messages
// out, through string streams; what it answers to each message, and the
// settings it takes at initialisation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/findings/explain.h"
#include "check/findings/finding_ids.h"
#include "unit/lsp_messages.h"

namespace {

using namespace lsp_messages;

// One row of the protocol table: the bytes fed to a fresh server, every message it must write
// back, and the exit status it must end with.
struct ProtocolCase {
  // Passed to SCOPED_TRACE, so a failing expectation names the row it came from.
  const char* name;
  // Unless the row is raw, the loop puts Initialize() in front of this input, and the loop later
  // drops the answer to that initialize.
  std::string input;  // after initialize and initialized, unless raw
  // Every message the server writes, in order. The whole list is compared at once, so an extra,
  // missing or reordered message fails the row, not only a wrong one.
  std::vector<Json> expected;
  // In this table, 0 appears only on rows where a shutdown request was answered with a result.
  // Exit without shutdown, input that ends first, and a shutdown request that was itself refused
  // all give 1.
  int status;
  // Only the row for a request before initialize sets this. Without it the prepended initialize
  // would make that case impossible to reach.
  bool raw = false;  // the input is all, with no initialize before it
};

// Each row calls Serve on its own, so no open document, setting or shutdown carries from one row
// into the next.
TEST(LspServer, AnswersEachMessageAsTheProtocolSays) {
  // One byte over lsp::kMaxBody, so the body is refused by its size alone. The row also expects
  // the error to quote both numbers and the server to go on and read the next framed message.
  const std::string big(lsp::kMaxBody + 1, ' ');
  // An alias's members, then where its mail ends up, as --expand shows it.
  const std::string kOpsHover =
      "```\nops: bob, carl\n```\n2 members, defined on line 2\n\nMail ends up at:\n"
      "```\naddress bob: ops -> bob\naddress carl: ops -> carl\n```\n";
  // The codes are the JSON-RPC and LSP ones: -32700 for bytes that are not JSON or a broken
  // header, -32600 for a malformed or misplaced request, -32601 for an unknown method, -32602 for
  // bad parameters, and -32002 for a request before initialize. A null id marks an error for a
  // message whose id could not be read. For nesting, the enclosing object counts as a level: it
  // plus 63 arrays is 64 and passes, while it plus 64 arrays is 65 and is refused. Brackets inside
  // a string are not counted.
  const std::vector<ProtocolCase> cases = {
      {"no JSON",
       Framed("{\"jsonrpc\": \"2.0\", \"id\": 1,") + kShutdownExit,
       {Error(nullptr, -32700, "the message is not JSON"), kShutdownReply},
       0},
      {"no JSON-RPC object",
       Framed("[1, 2]") + Framed(R"({"id": 3, "method": "shutdown"})"),
       {Error(nullptr, -32600, "not a JSON-RPC 2.0 message"),
        Error(3, -32600, "not a JSON-RPC 2.0 message")},
       1},
      {"an id that is no id",
       Framed(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"),
       {Error(nullptr, -32600, "not a JSON-RPC 2.0 message")},
       1},
      {"no method",
       Framed(R"({"jsonrpc":"2.0","id":4})") + Framed(R"({"jsonrpc":"2.0","id":5,"result":null})"),
       {Error(4, -32600, "a message without a method")},
       1},
      {"an unknown request and notification",
       Message("textDocument/rename", Json::object(), 6) + Message("$/unknown", Json::object()),
       {Error(6, -32601, "unknown method textDocument/rename")},
       1},
      {"a request before initialize",
       Message("textDocument/hover", Json::object(), 7),
       {Error(7, -32002, "initialize was not sent")},
       1,
       true},
      {"a second initialize",
       Message("initialize", Json::object(), 8),
       {Error(8, -32600, "initialize was already sent")},
       1},
      {"a request for a document not open",
       OnDocument("textDocument/hover", {{"position", At(0, 0)}}, 9),
       {Error(9, -32602, "the document is not open: file:///a")},
       1},
      {"a closed document",
       Open(kBlanks) +
           Message("textDocument/didClose", {{"textDocument", {{"uri", "file:///a"}}}}) +
           OnDocument("textDocument/documentSymbol", Json::object(), 10),
       {Published("file:///a", {kBlanksFinding}), Published("file:///a", Json::array(), -1),
        Error(10, -32602, "the document is not open: file:///a")},
       1},
      {"parameters of the wrong type",
       Open(kBlanks) + OnDocument("textDocument/hover", {{"position", "here"}}, 11),
       {Published("file:///a", {kBlanksFinding}),
        Error(11, -32602, "invalid parameters of textDocument/hover")},
       1},
      {"a body over the limit, then a message",
       Framed(big) + kShutdownExit,
       {Error(nullptr, -32600,
              "message of " + std::to_string(big.size()) + " bytes is over the limit of " +
                  std::to_string(lsp::kMaxBody)),
        kShutdownReply},
       0},
      {"nested too deep, then a message",
       Framed(R"({"jsonrpc":"2.0","id":1,"method":"x","params":)" + std::string(100000, '[') +
              std::string(100000, ']') + "}") +
           Framed(R"({"jsonrpc":"2.0","id":2,"method":"x","params":[[["]]]]]]]]]]"]]]})") +
           kShutdownExit,
       {Error(nullptr, -32600, "the message nests deeper than 64 levels"),
        Error(2, -32601, "unknown method x"), kShutdownReply},
       0},
      {"nested to the limit, one level more, brackets in a string",
       Framed(R"({"jsonrpc":"2.0","id":3,"method":"x","params":)" + std::string(63, '[') +
              std::string(63, ']') + "}") +
           Framed(R"({"jsonrpc":"2.0","id":4,"method":"x","params":)" + std::string(64, '[') +
                  std::string(64, ']') + "}") +
           Framed(R"({"jsonrpc":"2.0","id":5,"method":"x","params":[")" + std::string(100, '[') +
                  R"("]})") +
           kShutdownExit,
       {Error(3, -32601, "unknown method x"),
        Error(nullptr, -32600, "the message nests deeper than 64 levels"),
        Error(5, -32601, "unknown method x"), kShutdownReply},
       0},
      {"a header without a length, then a message",
       "Content-Type: x\r\n\r\n" + kShutdownExit,
       {Error(nullptr, -32700, "header without a valid Content-Length"), kShutdownReply},
       0},
      {"exit without shutdown", Framed(R"({"jsonrpc":"2.0","method":"exit"})"), {}, 1},
      {"the input ends after shutdown", Message("shutdown", nullptr, 12), {Result(12, nullptr)}, 0},
      {"the input ends inside a body", "Content-Length: 100\r\n\r\n{\"jsonrpc\"", {}, 1},
      {"a request after shutdown",
       Message("shutdown", nullptr, 13) + Message("textDocument/hover", Json::object(), 14),
       {Result(13, nullptr), Error(14, -32600, "the server is shut down")},
       0},
      {"open, change, save",
       Open(kBlanks) +
           Message("textDocument/didChange",
                   {{"textDocument", {{"uri", "file:///a"}, {"version", 2}}},
                    {"contentChanges", {{{"text", "staff: ann\n"}}}}}) +
           Message("textDocument/didSave",
                   {{"textDocument", {{"uri", "file:///a"}}}, {"text", "x\n"}}),
       {Published("file:///a", {kBlanksFinding}), Published("file:///a", Json::array(), 2),
        Published(
            "file:///a",
            {{{"range", Range(0, 0, 1)},
              {"severity", 1},
              {"source", "aliascheck"},
              {"code", "missing-colon"},
              {"message", "definition without ':': 'x' reads as 'x'; put ':' after the name"}}},
            2)},
       1},
      {"a change of a range",
       Open(kBlanks) +
           Message("textDocument/didChange",
                   {{"textDocument", {{"uri", "file:///a"}, {"version", 2}}},
                    {"contentChanges", {{{"range", Range(0, 10, 11)}, {"text", "\\ "}}}}}),
       {Published("file:///a", {kBlanksFinding}), Published("file:///a", Json::array(), 2)},
       1},
      {"settings exclude an ID",
       Open(kBlanks) + Message("workspace/didChangeConfiguration",
                               {{"settings", {{"aliascheck", {{"exclude", {"blanks-dropped"}}}}}}}),
       {Published("file:///a", {kBlanksFinding}), Published("file:///a", Json::array())},
       1},
      {"settings refused",
       Message("workspace/didChangeConfiguration",
               {{"settings", {{"codePage", 1252}, {"exclude", "missing-colon,nope"}}}}),
       {Notice("window/logMessage",
               {{"type", 2},
                {"message",
                 "aliascheck: unknown code page 1252 (use 0, 932, 936, 949, 950 or "
                 "1361)"}}),
        Notice("window/logMessage",
               {{"type", 2},
                {"message",
                 "aliascheck: 'missing-colon' is an error, which fails the conversion: it cannot "
                 "be turned off"}}),
        Notice("window/logMessage",
               {{"type", 2},
                {"message", "aliascheck: unknown ID 'nope' (aliascheck --list-ids lists them)"}})},
       1},
      {"quick fix and fix all",
       Open(kBlanks) +
           OnDocument("textDocument/codeAction",
                      {{"range", Range(0, 0, 0)}, {"context", {{"diagnostics", Json::array()}}}},
                      15) +
           OnDocument("textDocument/codeAction",
                      {{"range", Range(0, 0, 0)},
                       {"context", {{"diagnostics", Json::array()}, {"only", {"source"}}}}},
                      16),
       {Published("file:///a", {kBlanksFinding}),
        Result(15, {{{"title", "write 'ann\\ bob'"},
                     {"kind", "quickfix"},
                     {"diagnostics", {kBlanksFinding}},
                     {"isPreferred", true},
                     {"edit", {{"changes", {{"file:///a", {kBlanksEdit}}}}}}},
                    {{"title", "Apply every aliascheck fix"},
                     {"kind", "source.fixAll"},
                     {"edit", {{"changes", {{"file:///a", {kBlanksEdit}}}}}}}}),
        Result(16, {{{"title", "Apply every aliascheck fix"},
                     {"kind", "source.fixAll"},
                     {"edit", {{"changes", {{"file:///a", {kBlanksEdit}}}}}}}})},
       1},
      {"hover on a finding: its explanation",
       Open(kBlanks) + OnDocument("textDocument/hover", {{"position", At(0, 9)}}, 22),
       {Published("file:///a", {kBlanksFinding}),
        Result(22,
               {{"contents",
                 {{"kind", "plaintext"}, {"value", Explanation(*FindingOfId("blanks-dropped"))}}},
                {"range", Range(0, 7, 14)}})},
       1},
      {"hover on an alias in a loop: the loop",
       Open("a: b, ann\nb: a\n") + OnDocument("textDocument/hover", {{"position", At(0, 0)}}, 23),
       {Published("file:///a", {kLoopFinding}),
        Result(23, {{"contents",
                     {{"kind", "markdown"},
                      {"value",
                       "```\na: b, ann\n```\n2 members, defined on line 1\n\nMail ends up at:\n"
                       "```\naddress ann: a -> ann\nloop: a -> b -> a\n```\n"}}},
                    {"range", Range(0, 0, 1)}})},
       1},
      {"hover, definition and symbols",
       Open("staff: ann, \\ops\nops: bob, carl\n") +
           OnDocument("textDocument/hover", {{"position", At(0, 14)}}, 17) +
           OnDocument("textDocument/hover", {{"position", At(1, 1)}}, 18) +
           OnDocument("textDocument/hover", {{"position", At(0, 6)}}, 19) +
           OnDocument("textDocument/definition", {{"position", At(0, 13)}}, 20) +
           OnDocument("textDocument/documentSymbol", Json::object(), 21),
       {Published("file:///a", Json::array()),
        Result(17, {{"contents", {{"kind", "markdown"}, {"value", kOpsHover}}},
                    {"range", Range(0, 13, 16)}}),
        Result(18, {{"contents", {{"kind", "markdown"}, {"value", kOpsHover}}},
                    {"range", Range(1, 0, 3)}}),
        Result(19, nullptr), Result(20, {{"uri", "file:///a"}, {"range", Range(1, 0, 3)}}),
        Result(21, {{{"name", "staff"},
                     {"detail", "2 members"},
                     {"kind", 13},
                     {"range", Range(0, 0, 16)},
                     {"selectionRange", Range(0, 0, 5)}},
                    {{"name", "ops"},
                     {"detail", "2 members"},
                     {"kind", 13},
                     {"range", Range(1, 0, 14)},
                     {"selectionRange", Range(1, 0, 3)}}})},
       1},
  };
  // The rows run one after another; SCOPED_TRACE attaches each row's name to any failure inside
  // it.
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A raw row is served exactly as written. Every other row gets the initialize exchange first,
    // so its input can rely on an initialised server.
    const Served served = Serve(c.raw ? c.input : Initialize() + c.input);
    // A copy, because the first message may be erased below while served stays as it was.
    std::vector<Json> got = served.messages;
    if (!c.raw) {
      // Stops the row before front() is read on an empty list, which is the case when the server
      // wrote nothing at all.
      ASSERT_FALSE(got.empty());
      // The first message must be the answer to the initialize request, which carries id 0;
      // value() yields a null Json when there is no id, so a notification here fails too.
      EXPECT_EQ(got.front().value("id", Json()), 0);
      // Removing that answer leaves only the messages this row's input caused, which is what
      // expected lists.
      got.erase(got.begin());
    }
    // Both sides are turned into indented text before comparing, so a mismatch prints the two
    // message lists line by line instead of as single long values.
    EXPECT_EQ(Json(got).dump(2), Json(c.expected).dump(2));
    // Checked even when the messages match, since the same messages can come from a server that
    // ends with a different status.
    EXPECT_EQ(served.status, c.status);
  }
}

// Settings given in initialize must take effect before the first document is checked, not only
// after a later workspace/didChangeConfiguration.
TEST(LspServer, TakesSettingsAtInitialisation) {
  // The second argument of Initialize carries the settings; excluding blanks-dropped should
  // silence the one finding that kBlanks otherwise publishes, as the protocol table's rows show.
  const Served served =
      Serve(Initialize(Json::object(), {{"exclude", {"blanks-dropped"}}}) + Open(kBlanks));
  // Exactly two messages: the answer to initialize and the diagnostics published for the opened
  // document.
  ASSERT_EQ(served.messages.size(), 2u);
  EXPECT_EQ(served.messages[1], Published("file:///a", Json::array()));
}

}  // namespace

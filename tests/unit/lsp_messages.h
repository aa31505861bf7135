// Test helpers for the language server at the level of its protocol: the
// messages a client sends, framed; the server run over them through string
// streams; the messages it answers with; and the findings of small files as
// the server publishes them.
#pragma once

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "check/lsp/server.h"
#include "check/lsp/transport.h"

namespace lsp_messages {

using Json = nlohmann::json;

inline std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A request (with an id) or a notification (id null) as framed JSON.
inline std::string Message(const std::string& method, const Json& params, Json id = nullptr) {
  Json message = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  if (!id.is_null()) message["id"] = id;
  return Framed(message.dump());
}

inline std::string Initialize(const Json& capabilities = Json::object(),
                              const Json& options = nullptr) {
  Json params = {{"capabilities", capabilities}};
  if (!options.is_null()) params["initializationOptions"] = options;
  return Message("initialize", params, 0) + Message("initialized", Json::object());
}

inline std::string Open(const std::string& text, const std::string& uri = "file:///a") {
  return Message("textDocument/didOpen",
                 {{"textDocument",
                   {{"uri", uri}, {"languageId", "aliases"}, {"version", 1}, {"text", text}}}});
}

inline Json At(int line, int character) { return {{"line", line}, {"character", character}}; }

inline Json Range(int line, int start, int end) {
  return {{"start", At(line, start)}, {"end", At(line, end)}};
}

inline std::string OnDocument(const std::string& method, Json params, int id,
                              const std::string& uri = "file:///a") {
  params["textDocument"] = {{"uri", uri}};
  return Message(method, params, id);
}

struct Served {
  int status;
  std::vector<Json> messages;
  std::string rest;  // output that is no whole frame
};

inline Served Serve(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  Served served;
  served.status = lsp::Serve(in, out);
  std::istringstream written(out.str());
  std::string body;
  std::size_t length = 0;
  while (lsp::ReadFrame(written, &body, &length) == lsp::Frame::kMessage) {
    served.messages.push_back(Json::parse(body));
  }
  return served;
}

inline Json Error(Json id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

inline Json Result(Json id, Json result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

inline Json Notice(const std::string& method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

inline Json Published(const std::string& uri, Json diagnostics, int version = 1) {
  Json params = {{"uri", uri}, {"diagnostics", diagnostics}};
  if (version >= 0) params["version"] = version;
  return Notice("textDocument/publishDiagnostics", params);
}

// "staff: ann bob": the blanks in the member are dropped.
inline const char* const kBlanks = "staff: ann bob\n";
inline const Json kBlanksFinding = {
    {"range", Range(0, 7, 14)},
    {"severity", 2},
    {"source", "aliascheck"},
    {"code", "blanks-dropped"},
    {"message", "blanks dropped inside 'ann bob': it converts as 'annbob'"}};
// A whole-file finding reaches the editor with a related place per step.
inline const Json kLoopFinding = {
    {"range", Range(0, 0, 1)},
    {"severity", 2},
    {"source", "aliascheck"},
    {"code", "alias-loop"},
    {"message",
     "'a' forwards into a loop of 2 aliases: no message to them reaches a mailbox; a mail system "
     "bounces every message to them ('alias database loop', 'mail forwarding loop'); let one of "
     "them list a mailbox or a full address instead of an alias"},
    {"relatedInformation",
     {{{"location", {{"uri", "file:///a"}, {"range", Range(0, 3, 3)}}},
       {"message", "'a' (line 1) lists 'b'"}},
      {{"location", {{"uri", "file:///a"}, {"range", Range(1, 3, 3)}}},
       {"message", "'b' (line 2) lists 'a'"}}}}};
inline const Json kBlanksEdit = {{"range", Range(0, 7, 14)}, {"newText", "ann\\ bob"}};

inline const std::string kShutdownExit =
    Message("shutdown", nullptr, 99) + Framed(R"({"jsonrpc":"2.0","method":"exit"})");
inline const Json kShutdownReply = Result(99, nullptr);
}  // namespace lsp_messages

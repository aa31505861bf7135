#include "check/lsp/server.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "check/lsp/code_actions.h"
#include "check/lsp/diagnostics.h"
#include "check/lsp/document_store.h"
#include "check/lsp/navigation.h"
#include "check/lsp/settings.h"
#include "check/lsp/transport.h"

#ifndef ALIASCHECK_VERSION
#define ALIASCHECK_VERSION "unknown"
#endif

namespace lsp {

namespace {

using Json = nlohmann::json;

// JSON-RPC's error codes, and those LSP adds.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// TextDocumentSyncKind.Full: each change sends the whole text. Alias files
// are tens of KB at most in practice and every check reads the whole file
// anyway (a change on one line can join or split the definitions after it),
// so ranges would save the client little and the server nothing.
constexpr int kFullSync = 1;
// MessageType.Warning of window/logMessage.
constexpr int kWarningMessage = 2;

// No LSP message nests deeper; a deeper one would cost a stack frame a level
// wherever the library copies or walks it.
constexpr int kMaxDepth = 64;

// Builds the message as Json::parse does, and counts in the same pass how
// deep its arrays and objects nest: it stops at the first one deeper than
// kMaxDepth. (Json::parse with a callback could count too, but it then
// searches an array for discarded values each time an object in it ends:
// quadratic time on a long array of objects.)
class MessageBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit MessageBuilder(Json* root) : m_root(root) {}

  bool TooDeep() const { return m_tooDeep; }

  bool null() override { return Put(nullptr); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(number_integer_t value) override { return Put(value); }
  bool number_unsigned(number_unsigned_t value) override { return Put(value); }
  bool number_float(number_float_t value, const string_t&) override { return Put(value); }
  bool string(string_t& value) override { return Put(std::move(value)); }
  bool binary(binary_t& value) override { return Put(std::move(value)); }
  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool key(string_t& name) override {
    m_key = std::move(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) override {
    return false;
  }

 private:
  // Puts value where the text has it: at the top, at the end of the open
  // array or under the last name in the open object; returns where it is.
  Json* Add(Json value) {
    if (m_open.empty()) {
      *m_root = std::move(value);
      return m_root;
    }
    Json& parent = *m_open.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // A name given twice keeps its last value, as Json::parse does.
    return &(parent[m_key] = std::move(value));
  }
  bool Put(Json value) {
    Add(std::move(value));
    return true;
  }
  bool Open(Json container) {
    if (m_open.size() == static_cast<std::size_t>(kMaxDepth)) {
      m_tooDeep = true;
      return false;
    }
    m_open.push_back(Add(std::move(container)));
    return true;
  }
  bool Close() {
    m_open.pop_back();
    return true;
  }

  Json* m_root;
  bool m_tooDeep = false;
  std::vector<Json*> m_open;  // the arrays and objects not yet ended, outermost first
  std::string m_key;          // the name of the next value in an object
};

// A request's failure, answered as a JSON-RPC error.
struct Failure {
  int code;
  std::string message;
};

class Server {
 public:
  Server(std::ostream& out, const Settings& settings) : m_out(out), m_settings(settings) {}

  // Handles one message's body; the exit status once the client said exit.
  std::optional<int> Take(const std::string& body);

  void TooLong(std::size_t length) {
    Reply(nullptr,
          Failure{kInvalidRequest, "message of " + std::to_string(length) +
                                       " bytes is over the limit of " + std::to_string(kMaxBody)});
  }
  void NoLength() { Reply(nullptr, Failure{kParseError, "header without a valid Content-Length"}); }
  int EndStatus() const { return m_shutdown ? 0 : 1; }

 private:
  using Result = std::variant<Json, Failure>;

  Result Request(const std::string& method, const Json& params);
  void Notification(const std::string& method, const Json& params);

  Result Initialize(const Json& params);
  Result OnDocument(const std::string& method, const Json& params);
  void Changed(const Json& params);
  void Configure(const Json& options);

  void Publish(const Document& document) {
    Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", PublishedDiagnostics(document, m_encoding)}});
  }
  void Reply(const Json& id, const Result& result);
  void Send(const Json& message);

  std::ostream& m_out;
  bool m_initialized = false;
  bool m_shutdown = false;
  Encoding m_encoding = Encoding::kUtf16;
  Settings m_settings;
  DocumentStore m_documents;
};

void Server::Send(const Json& message) {
  // Text the checker quotes may hold bytes of no UTF-8 character.
  WriteFrame(m_out, message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Server::Reply(const Json& id, const Result& result) {
  Json message = {{"jsonrpc", "2.0"}, {"id", id}};
  if (const Failure* failure = std::get_if<Failure>(&result)) {
    message["error"] = {{"code", failure->code}, {"message", failure->message}};
  } else {
    message["result"] = std::get<Json>(result);
  }
  Send(message);
}

std::optional<int> Server::Take(const std::string& body) {
  Json message;
  MessageBuilder builder(&message);
  const bool parsed = Json::sax_parse(body, &builder);
  if (builder.TooDeep()) {
    Reply(nullptr, Failure{kInvalidRequest, "the message nests deeper than " +
                                                std::to_string(kMaxDepth) + " levels"});
    return std::nullopt;
  }
  if (!parsed) {
    Reply(nullptr, Failure{kParseError, "the message is not JSON"});
    return std::nullopt;
  }
  const bool validId = message.is_object() && message.contains("id") &&
                       (message["id"].is_number_integer() || message["id"].is_string());
  const Json id = validId ? message["id"] : Json();
  if (!message.is_object() || message.value("jsonrpc", Json()) != "2.0" ||
      (message.contains("id") && !validId)) {
    Reply(id, Failure{kInvalidRequest, "not a JSON-RPC 2.0 message"});
    return std::nullopt;
  }
  const auto method = message.find("method");
  if (method == message.end()) {
    // The server sends no requests: a response is answered by nothing.
    if (!validId || (!message.contains("result") && !message.contains("error"))) {
      Reply(id, Failure{kInvalidRequest, "a message without a method"});
    }
    return std::nullopt;
  }
  if (!method->is_string()) {
    if (validId) Reply(id, Failure{kInvalidRequest, "the method is not a string"});
    return std::nullopt;
  }
  const std::string& name = method->get_ref<const std::string&>();
  const Json params = message.value("params", Json::object());
  if (!validId) {
    if (name == "exit") return EndStatus();
    try {
      Notification(name, params);
    } catch (const Json::exception&) {
      // A notification has no answer: one with wrong parameters is dropped.
    }
    return std::nullopt;
  }
  Result result;
  try {
    result = Request(name, params);
  } catch (const Json::exception&) {
    result = Failure{kInvalidParams, "invalid parameters of " + name};
  }
  Reply(id, result);
  return std::nullopt;
}

Server::Result Server::Request(const std::string& method, const Json& params) {
  if (method == "initialize") {
    if (m_initialized) return Failure{kInvalidRequest, "initialize was already sent"};
    return Initialize(params);
  }
  if (!m_initialized) return Failure{kServerNotInitialized, "initialize was not sent"};
  if (m_shutdown) return Failure{kInvalidRequest, "the server is shut down"};
  if (method == "shutdown") {
    m_shutdown = true;
    return Json();
  }
  if (method == "textDocument/hover" || method == "textDocument/definition" ||
      method == "textDocument/documentSymbol" || method == "textDocument/codeAction") {
    return OnDocument(method, params);
  }
  return Failure{kMethodNotFound, "unknown method " + method};
}

Server::Result Server::Initialize(const Json& params) {
  m_initialized = true;
  const Json encodings = params.value("capabilities", Json::object())
                             .value("general", Json::object())
                             .value("positionEncodings", Json::array());
  m_encoding = Encoding::kUtf16;
  if (encodings.is_array()) {
    for (const Json& offered : encodings) {
      if (offered == "utf-8") m_encoding = Encoding::kUtf8;
    }
  }
  Configure(params.value("initializationOptions", Json()));
  return Json{{"capabilities",
               {{"positionEncoding", m_encoding == Encoding::kUtf8 ? "utf-8" : "utf-16"},
                {"textDocumentSync",
                 {{"openClose", true}, {"change", kFullSync}, {"save", {{"includeText", true}}}}},
                {"hoverProvider", true},
                {"definitionProvider", true},
                {"documentSymbolProvider", true},
                {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}}}},
              {"serverInfo", {{"name", "aliascheck"}, {"version", ALIASCHECK_VERSION}}}};
}

Server::Result Server::OnDocument(const std::string& method, const Json& params) {
  const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  const Document* document = m_documents.Find(uri);
  if (document == nullptr) return Failure{kInvalidParams, "the document is not open: " + uri};
  if (method == "textDocument/documentSymbol") return Symbols(*document, m_encoding);
  if (method == "textDocument/codeAction") return CodeActions(*document, params, m_encoding);
  const Json& at = params.at("position");
  const Position position{at.at("line").get<std::size_t>(), at.at("character").get<std::size_t>()};
  if (method == "textDocument/hover") return Hover(*document, position, m_encoding);
  return Definition(*document, position, m_encoding);
}

void Server::Notification(const std::string& method, const Json& params) {
  if (!m_initialized || m_shutdown) return;
  if (method == "textDocument/didOpen") {
    const Json& item = params.at("textDocument");
    Publish(m_documents.Update(item.at("uri").get<std::string>(),
                               item.at("text").get<std::string>(), item.value("version", 0LL),
                               m_settings));
  } else if (method == "textDocument/didChange") {
    Changed(params);
  } else if (method == "textDocument/didSave") {
    Document* document = m_documents.Find(params.at("textDocument").at("uri").get<std::string>());
    if (document == nullptr) return;
    if (params.contains("text")) document->text = params["text"].get<std::string>();
    Publish(m_documents.Recheck(*document, m_settings));
  } else if (method == "textDocument/didClose") {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (m_documents.Close(uri)) {
      Send({{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", ClearedDiagnostics(uri)}});
    }
  } else if (method == "workspace/didChangeConfiguration") {
    Configure(params.value("settings", Json()));
    for (auto& [uri, document] : m_documents.All())
      Publish(m_documents.Recheck(document, m_settings));
  }
}

void Server::Changed(const Json& params) {
  const Json& item = params.at("textDocument");
  Document* document = m_documents.Find(item.at("uri").get<std::string>());
  if (document == nullptr) return;
  std::string text = document->text;
  for (const Json& change : params.at("contentChanges")) {
    if (!change.contains("range")) {
      text = change.at("text").get<std::string>();
      continue;
    }
    // Only whole texts are asked for, but a range is taken as sent.
    const LineIndex lines(text);
    const Json& range = change["range"];
    const auto offset = [&](const Json& at) {
      return lines.OffsetAt(
          text, {at.at("line").get<std::size_t>(), at.at("character").get<std::size_t>()},
          m_encoding);
    };
    const std::size_t start = offset(range.at("start"));
    const std::size_t end = std::max(start, offset(range.at("end")));
    text.replace(start, end - start, change.at("text").get<std::string>());
  }
  Publish(
      m_documents.Update(document->uri, std::move(text), item.value("version", 0LL), m_settings));
}

void Server::Configure(const Json& options) {
  std::vector<std::string> problems;
  ApplySettings(options, &m_settings, &problems);
  for (const std::string& problem : problems) {
    Send({{"jsonrpc", "2.0"},
          {"method", "window/logMessage"},
          {"params", {{"type", kWarningMessage}, {"message", "aliascheck: " + problem}}}});
  }
}

}  // namespace

int Serve(std::istream& in, std::ostream& out, const Settings& settings) {
  Server server(out, settings);
  std::string body;
  while (true) {
    std::size_t length = 0;
    switch (ReadFrame(in, &body, &length)) {
      case Frame::kEnd:
        return server.EndStatus();
      case Frame::kNoLength:
        server.NoLength();
        continue;
      case Frame::kTooLong:
        server.TooLong(length);
        continue;
      case Frame::kMessage:
        break;
    }
    if (const std::optional<int> status = server.Take(body)) return *status;
    // The client is gone when its end of the output is.
    if (!out) return server.EndStatus();
  }
}

}  // namespace lsp

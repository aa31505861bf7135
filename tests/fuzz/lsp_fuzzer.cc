// The language server never crashes, hangs or answers with anything but
// whole frames of JSON. Input: a selector byte, then either (odd selector)
// raw protocol bytes after an initialisation, or (even) a document's text,
// which is opened, asked for code actions, symbols, hover and definition at
// places the following bytes choose, then closed; the selector's second bit
// asks for UTF-8 positions, its third a code page.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "check/lsp/server.h"
#include "check/lsp/transport.h"
#include "fuzz_check.h"

namespace {

using Json = nlohmann::json;

std::string Framed(const Json& message) {
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Initialization(std::uint8_t selector) {
  Json capabilities = Json::object();
  if (selector & 2) capabilities["general"]["positionEncodings"] = {"utf-8"};
  Json params = {{"capabilities", capabilities}};
  if (selector & 4) params["initializationOptions"] = {{"codePage", 932}};
  return Framed({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", params}}) +
         Framed({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
}

// Requests on the document at places taken from the first bytes of text.
std::string Conversation(std::string_view text) {
  const Json document = {{"uri", "file:///f"}};
  std::string out = Framed(
      {{"jsonrpc", "2.0"},
       {"method", "textDocument/didOpen"},
       {"params", {{"textDocument", {{"uri", "file:///f"}, {"version", 1}, {"text", text}}}}}});
  int id = 1;
  const auto request = [&](const char* method, Json params) {
    params["textDocument"] = document;
    out += Framed({{"jsonrpc", "2.0"}, {"id", id++}, {"method", method}, {"params", params}});
  };
  request("textDocument/codeAction", {{"range",
                                       {{"start", {{"line", 0}, {"character", 0}}},
                                        {"end", {{"line", 1 << 20}, {"character", 0}}}}},
                                      {"context", {{"diagnostics", Json::array()}}}});
  request("textDocument/documentSymbol", Json::object());
  for (std::size_t i = 0; i + 1 < text.size() && i < 8; i += 2) {
    const Json at = {{"line", static_cast<unsigned char>(text[i]) % 16},
                     {"character", static_cast<unsigned char>(text[i + 1]) % 64}};
    request("textDocument/hover", {{"position", at}});
    request("textDocument/definition", {{"position", at}});
  }
  out += Framed({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didClose"},
                 {"params", {{"textDocument", document}}}});
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t selector = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::istringstream in(Initialization(selector) +
                        (selector & 1 ? std::string(rest) : Conversation(rest)));
  std::ostringstream out;
  const int status = lsp::Serve(in, out);
  FUZZ_CHECK(status == 0 || status == 1);
  std::istringstream written(out.str());
  std::string body;
  std::size_t length = 0;
  std::size_t frames = 0;
  while (lsp::ReadFrame(written, &body, &length) == lsp::Frame::kMessage) {
    FUZZ_CHECK(!Json::parse(body, nullptr, false).is_discarded());
    ++frames;
  }
  FUZZ_CHECK(written.eof() && frames > 0);
  return 0;
}

// The framing of the Language Server Protocol: each message a JSON body
// after a header of "Name: value" lines, of which Content-Length counts the
// body's bytes, ended by an empty line.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace lsp {

/// Bodies longer than this are skipped unread: a client cannot make the
/// server hold more. The largest alias file an editor sends whole stays far
/// below it.
constexpr std::size_t kMaxBody = 4 << 20;

/// What reading the next message found.
enum class Frame {
  kMessage,   // *body holds the body
  kEnd,       // the input ended (before or inside a message)
  kNoLength,  // a header without a valid Content-Length; nothing read after it
  kTooLong,   // a body over kMaxBody, skipped
};

/// Reads one message from in into *body; *length gets the Content-Length
/// given (for kTooLong).
Frame ReadFrame(std::istream& in, std::string* body, std::size_t* length);

/// Writes body framed, and flushes: the client waits for it.
void WriteFrame(std::ostream& out, std::string_view body);

}  // namespace lsp

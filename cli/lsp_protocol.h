// The framing of the Language Server Protocol on a byte stream: each message
// is header lines "Name: value" ended by a carriage return and line feed,
// an empty line, then a body of Content-Length bytes (JSON in UTF-8).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zfet::lsp {

// The body with its header in front.
std::string frame(std::string_view body);

// Cuts the messages out of the bytes as they arrive. A header without a
// usable Content-Length is a fault of its own: it is reported once, and the
// bytes up to the next "Content-Length" header are passed over, so that the
// messages after it are read again.
class MessageReader {
  public:
    struct Item {
        bool fault = false; // the framing was wrong: no body
        std::string body;   // the body, or what was wrong
    };

    // Header blocks and bodies larger than these are faults.
    static constexpr std::size_t MAX_HEADER = 8192;
    static constexpr std::size_t MAX_BODY = std::size_t(64) << 20;

    void feed(std::string_view bytes) { buffer_.append(bytes); }
    // The next whole message or fault; none while more bytes are needed.
    std::optional<Item> next();
    // Bytes that are no whole message yet.
    bool holds_bytes() const { return !buffer_.empty(); }

  private:
    // Drops the bytes before the next "Content-Length" header, keeping a
    // tail that could be its start.
    void pass_over_to_header();

    std::string buffer_;
    bool skipping_ = false;
};

} // namespace zfet::lsp

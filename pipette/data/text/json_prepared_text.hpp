// json_prepared_text.hpp: the text of a JSON document as the reader's parser reads it.
//
// Internal to pipette, not part of the public interface; the JSON reader (json_reader.cpp) is
// its only user. nlohmann rejects invalid UTF-8 and lone surrogate escapes, and it takes a NUL
// byte for the end of the input. A PreparedText hands the parser the caller's text piece by
// piece, each piece scanned just before the parser reads it: each invalid byte inside a string
// is handed over as the three bytes of U+FFFD, each lone surrogate escape as \ufffd (same
// length), and the first fault the parser would report in its own words (a control character or
// a bad escape in a string, a NUL outside one, a leading byte order mark) ends the text, noted
// with its offset. Nothing is copied.
//
// The text is the caller's, whole, or the text a JSONSource gives, read into a buffer only as
// far as the parser needs it: a text that becomes invalid is not read beyond its fault. The scan
// also counts the parser's own memory against the decoding's budget (see startsSegment below),
// and ends the text where it would pass it.
//
// The scan keeps a few bytes of look-ahead (16) beyond what it hands over, read before the
// parser needs them, so that a character or an escape is always judged whole.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "pipette/data/result.hpp"
#include "pipette/data/text/json_memory.hpp"
#include "pipette/data/text/json_reader.hpp"

namespace pipette::data::json {

// "invalid character 'x'" (the character at `pos` as quote.hpp's appendEscapedCharacter writes
// it between single quotes), or "unexpected end of input" when `pos` is the end of the text.
[[nodiscard]] std::string describeCharacterAt(std::string_view text, std::size_t pos);

// "json: FAULT at offset N".
[[nodiscard]] Error errorAt(std::string_view fault, std::size_t offset);

// A fault the parser would report in its own words, already described.
struct Fault {
  std::size_t offset;
  std::string description;
};

class PreparedText {
 public:
  // Why the text handed to the parser ends where it does.
  enum class Stop {
    kNotYet,        // the parser has not reached it
    kText,          // the end of the caller's text
    kFault,         // a fault (fault())
    kTooLarge,      // a segment (see startsSegment) that the memory budget cannot take
    kSourceFailed,  // the source could give no more (source failure())
  };

  // Over the whole of `text`, which must outlive this object.
  PreparedText(std::string_view text, MemoryBudget& budget) noexcept
      : budget_(budget), view_(text), done_(true) {}
  // Over the text `source` gives, read into `buffer` (which must be empty) as the parser needs
  // it.
  PreparedText(JSONSource& source, TextBuffer& buffer, MemoryBudget& budget) noexcept
      : budget_(budget), source_(&source), buffer_(&buffer) {}
  PreparedText(const PreparedText&) = delete;
  PreparedText& operator=(const PreparedText&) = delete;

  // The parser's input: an input iterator over the prepared bytes. Only `it != end` is asked,
  // and it is true while there is a byte to read; `end` is not used. The iterator keeps its
  // place in the current piece itself, and asks the text for the next piece at its end.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    explicit Iterator(PreparedText* text) noexcept : text_(text) {}
    reference operator*() const noexcept { return *next_; }
    Iterator& operator++() noexcept {
      ++next_;
      return *this;
    }
    friend bool operator!=(Iterator& it, const Iterator& /*end*/) { return it.hasMore(); }
    friend bool operator==(Iterator& it, const Iterator& /*end*/) { return !it.hasMore(); }

   private:
    [[nodiscard]] bool hasMore() {
      if (next_ != end_) return true;
      if (!text_->nextPiece()) return false;
      next_ = text_->pieceBegin_;
      end_ = text_->pieceEnd_;
      return true;
    }

    PreparedText* text_;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
  };
  [[nodiscard]] Iterator begin() noexcept { return Iterator(this); }
  [[nodiscard]] Iterator end() noexcept { return Iterator(this); }

  // The caller's text as far as it was read.
  [[nodiscard]] std::string_view original() const noexcept { return view(); }
  [[nodiscard]] Stop stopReason() const noexcept { return stop_; }
  // Where the text handed to the parser ends, an offset in the caller's text: at the fault (for
  // one inside a string, just after the string's opening quote), where the budget ran out, or
  // after all that was read. REQUIRES: stopReason() is not kNotYet.
  [[nodiscard]] std::size_t stopOffset() const noexcept { return stopOffset_; }
  [[nodiscard]] const std::optional<Fault>& fault() const noexcept { return fault_; }
  // Whether the parser has asked for a byte beyond the end of the text handed to it.
  [[nodiscard]] bool parserReachedEnd() const noexcept { return parserReachedEnd_; }
  // The source's error, when stopReason() is kSourceFailed.
  [[nodiscard]] const std::optional<Error>& sourceFailure() const noexcept {
    return sourceFailure_;
  }

  // The offset in the caller's text of the byte at `pos` of the prepared text (a position inside
  // a replacement maps to the byte it replaced), for `pos` up to the length handed over. Scans
  // the text again from its start: meant for messages, not for every byte.
  [[nodiscard]] std::size_t toOriginal(std::size_t pos) const;

 private:
  static constexpr std::size_t kLookAhead = 16;
  static constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";
  static constexpr char kReplacementDigits[] = "fffd";

  enum class Replacement { kNone, kInvalidByte, kSurrogate };

  [[nodiscard]] std::string_view view() const noexcept {
    return buffer_ != nullptr ? buffer_->view() : view_;
  }

  // Makes the next piece; false when the text handed to the parser ends.
  bool nextPiece();
  // Reads more of the source's text; false once it has no more.
  bool readMore();
  // Scans from scanned_ over bytes that stand as they are, as far as it may without reading
  // more: false when it got nowhere for want of look-ahead.
  bool scanRun();
  // The scan itself, from `i` up to `limit` at most; returns where it stopped.
  std::size_t scanBytes(std::size_t i, std::size_t limit);
  // Each returns the position after what it read, the end of the text inside an unfinished
  // escape (the parser reports that itself), the start of the digits of a lone surrogate
  // (pending_), or nullopt at a fault (noted).
  std::optional<std::size_t> scanEscape(std::size_t backslash);
  std::optional<std::size_t> scanUnicodeEscape(std::size_t backslash);
  // The parser's lexer keeps the bytes it reads from the start of each string or number to the
  // start of the next one (white space, structure and literals in between included): call that
  // a segment. What is handed over of each segment is counted against the budget before it is
  // handed over; where the budget cannot take more, the text ends.
  //
  // Whether a segment begins at `at`: a quote outside strings, or the first byte of a number.
  [[nodiscard]] static bool startsSegment(std::string_view text, std::size_t at) noexcept;
  // The length handed over of the current segment once the scan from `start` hands over what
  // lies before `end`.
  [[nodiscard]] std::size_t segmentLength(std::size_t start, std::size_t end) const noexcept;
  // Counts the current segment up to `end`, in the scan from `start`; false when the budget
  // cannot take it, the text then ending as far into it as the budget can take. Short segments
  // are counted once, as the longest short one.
  bool countSegment(std::size_t start, std::size_t end) {
    const std::size_t length = segmentLength(start, end);
    if (smallCounted_ && length <= kSmallSegment && segmentControls_ <= kSmallSegment) {
      return true;
    }
    const std::string_view text = view();
    const bool isString = segmentStart_ < text.size() && text[segmentStart_] == '"';
    return countLongerSegment(start, length, isString);
  }
  bool countLongerSegment(std::size_t start, std::size_t length, bool isString);
  // Ends the text just after the opening quote of the string being scanned, at whose fault
  // (noted) the scan stopped.
  void faultInString();

  void stop(Stop why, std::size_t offset) noexcept {
    stop_ = why;
    stopOffset_ = offset;
  }
  void noteFault(std::size_t offset, std::string description) {
    fault_ = Fault{offset, std::move(description)};
    stop(Stop::kFault, offset);
  }
  void noteInvalidEscape(std::size_t pos) {
    noteFault(pos, describeCharacterAt(view(), pos) + " in string escape");
  }

  MemoryBudget& budget_;
  JSONSource* source_ = nullptr;
  TextBuffer* buffer_ = nullptr;
  std::string_view view_;
  bool done_ = false;  // all of the text is in view()

  // The piece the parser is reading, and where it lies in the caller's text.
  const char* pieceBegin_ = nullptr;
  const char* pieceEnd_ = nullptr;
  std::size_t pieceStart_ = 0;       // in the caller's text
  std::size_t pieceHandedOver_ = 0;  // the prepared bytes before this piece
  bool pieceExpands_ = false;        // three bytes of U+FFFD for one of the caller's

  // The scan: how far it has come in the caller's text, whether it is inside a string, and a
  // replacement to hand over next.
  std::size_t scanned_ = 0;
  bool inString_ = false;
  Replacement pending_ = Replacement::kNone;
  // Where the current segment began, how much of it was handed over in earlier pieces, and how
  // many control characters it holds so far.
  std::size_t segmentStart_ = 0;
  std::size_t segmentHanded_ = 0;
  std::size_t segmentControls_ = 0;
  static constexpr std::size_t kSmallSegment = 64;
  bool smallCounted_ = false;

  Stop stop_ = Stop::kNotYet;
  std::size_t stopOffset_ = 0;
  bool parserReachedEnd_ = false;
  std::optional<Fault> fault_;
  std::optional<Error> sourceFailure_;
};

}  // namespace pipette::data::json

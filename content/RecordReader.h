#pragma once
// Reads the catalogue documents ({ "levels": [...] }, { "info": [...] }) into their records.
//
//   std::string reason;
//   std::optional<Levels> levels = RecordReader::ForThisThread().ReadLevels(text, path, &reason);
//   if (!levels) Log::Error(TAG, "Can't ... " + reason);
//
// Every record field is read by its exact key; keys the records don't have are skipped; a
// missing key leaves the constructor's value (offset_y 1.8). A leading UTF-8 byte-order mark
// is dropped when it is there: copies from the content server and from the Android package
// carry one, copies written by the game don't.
//
// Malformed documents (not JSON, not an object, a wrapper key that holds no array, truncated,
// trailing bytes) give nothing and a reason. A broken structure is named with the byte where
// it shows, counted from 0 in the text as given: "mismatched bracket at byte N", "trailing
// bytes after the document at byte N", "the document ends early at byte N, inside a bracket".
// Values under keys the game doesn't read, and values of a type it doesn't take, are skipped
// for speed and only their brackets and strings are checked.
//
// A value of the wrong JSON type loses as little as it can and never fails the document:
//   - a number of the other kind converts: a real in an int field is rounded to the nearest
//     int, an integer in a float field becomes that float;
//   - null reads as a missing key (the field keeps its default, no log line);
//   - anything else (a string for a number, a number for a string, an out-of-range number,
//     an array element that is not an object) leaves the field at its default, or skips the
//     element, and the document logs one "Can't read ..." line naming the first such key.
//
// A reader keeps its parser's buffers between documents; it is not thread-safe, so each
// thread uses its own (ForThisThread).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/Records.h"

class RecordReader {
public:
    static constexpr const char* TAG = "RecordReader";
    // Spare bytes after a text's end that let it be read without a copy (see `capacity`).
    static const std::size_t Padding;

    RecordReader();
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    static RecordReader& ForThisThread();

    // `origin` names the document in the log line about wrong types. `capacity` is how many
    // bytes are readable from text.data(); with at least text.size() + Padding the text is
    // read in place, otherwise it is first copied into the reader's own buffer.
    [[nodiscard]] std::optional<Levels> ReadLevels(std::string_view text, std::string_view origin, std::string* reason = nullptr,
                                                   std::size_t capacity = 0);
    [[nodiscard]] std::optional<Bundles> ReadBundles(std::string_view text, std::string_view origin, std::string* reason = nullptr,
                                                     std::size_t capacity = 0);

    // `text` without its UTF-8 byte-order mark, when it starts with one.
    static std::string_view DropByteOrderMark(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

#pragma once
// The journal of an in-place save: a complete copy of the new text, flushed beside the file before
// the file is written, with what it was made for, so that a later read finishes a save cut short
// only for that same file, that save and that text. The reading is strict: a journal cut short,
// damaged or made for something else is never applied.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velltax::base {

struct SaveJournal {
  std::string name;          // the file's name in its folder
  uint64_t device = 0;       // the file's identity
  uint64_t inode = 0;
  std::string stamp_before;  // the file's stamp (file_stamp_of) just before the save began
  std::string_view text;     // the new text, within the journal's bytes
};

// The journal's bytes for `journal` (whose text is the whole new text).
std::string journal_bytes(const SaveJournal& journal);

// The journal in `bytes`, or nothing unless every part is present, the text has exactly the
// length it states and its checksum matches. The result's text points into `bytes`.
std::optional<SaveJournal> read_journal(std::string_view bytes);

// A 64-bit FNV-1a hash: a checksum against damage, and a short stand-in for a long name.
uint64_t fnv1a(std::string_view bytes);
// The same as 16 hex digits.
std::string fnv1a_hex(std::string_view bytes);

}  // namespace velltax::base

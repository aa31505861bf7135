// The normalised text of an old file as the check holds it: in one area,
// kept only from the definition being read on, so that a file of any size
// is checked in bounded memory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "check/reading/reading_recorder.h"
#include "common/lead_bytes.h"
#include "oldformat/dropped_run.h"
#include "oldformat/text_mode_input.h"

class TextWindow {
 public:
  /// An empty window whose reading is recorded by recorder.
  TextWindow(const LeadByteSet& leads, ScanPath scanPath, ReadingRecorder& recorder);

  /// How much of block to feed next: all of it, unless the window wants
  /// emptying and a line in it surely begins a definition of its own.
  std::size_t PartLength(std::string_view block, std::size_t keptLineBytes) const;

  /// Reads raw bytes into the area.
  void Feed(std::string_view raw) { m_input->Feed(raw); }

  /// Reads what the last block left pending, as at the end of the file.
  void Finish() { m_input->Finish(); }

  /// The text stored in the area since it was last emptied.
  std::string_view Text() const { return {m_area.get(), Stored()}; }

  /// The text bytes stored before the area was last emptied.
  std::size_t Base() const { return m_base; }

  /// The text bytes stored in all, those emptied included.
  std::size_t TotalBytes() const { return m_base + Stored(); }

  /// True when the area should be emptied now that it ends a line.
  bool ReadyToEmpty(std::size_t keptLineBytes) const;

  /// Forgets the area's text: what comes next is read as from the start of
  /// a file, its offsets counted on from Base().
  void Empty();

  /// Why the check cannot go on once the definition from parsed (in the
  /// area) is this long; none while it can.
  std::optional<std::string> Overrun(std::size_t parsed, std::size_t keptLineBytes) const;

 private:
  using Normaliser = BasicTextNormaliser<RecordingObserver>;
  using Input = BasicTextModeInput<Normaliser>;

  std::size_t Stored() const { return m_normaliser->StoredCount(); }
  bool WantsEmptying(std::size_t keptLineBytes) const;
  void Restart();

  const LeadByteSet& m_leads;
  ScanPath m_scanPath;
  ReadingRecorder& m_recorder;
  std::unique_ptr<char[]> m_area;
  std::optional<Normaliser> m_normaliser;
  std::optional<Input> m_input;
  std::size_t m_base = 0;
};

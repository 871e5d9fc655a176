#include "sasm/levels.h"

#include <algorithm>

namespace sasm {
namespace {

/// Rule 3: a body's indentation is told by its first line that stands where the body's code stands:
/// an instruction without a label, or in a structure a name that a directive defines (a field).
enum class Tells : unsigned char { kNothing, kMnemonic, kName };

Tells WhatTells(const HeldLine& held, std::string_view line) {
  const LineInfo& info = held.info;
  if (info.kind != LineKind::kCode || held.after_comma || info.mnemonic.Empty()) {
    return Tells::kNothing;
  }
  if (info.label.Empty()) {
    return info.group == Group::kInstruction ? Tells::kMnemonic : Tells::kNothing;
  }
  // A name, or in a structure a label ("  .seed: resd 1"): field names both.
  const bool name = (info.field || line[info.label.end - 1] != ':') && info.label2.Empty();
  const bool defines = info.group == Group::kDefinition || info.group == Group::kRepeat;
  return name && defines ? Tells::kName : Tells::kNothing;
}

/// Rule 3: an opener that stands in the first column (a section line, a name's PROC or MACRO, a
/// preprocessor line written there) sets no indentation for its body's code: that code stands in
/// the mnemonic column, wherever the opener is.
bool OpensInFirstColumn(const LineInfo& info, std::string_view line) {
  if (info.group == Group::kSection) {
    return true;
  }
  if (info.kind == LineKind::kAsWritten || info.kind == LineKind::kBracket) {
    return info.first_column;
  }
  return !info.label.Empty() && line[info.label.end - 1] != ':';
}

}  // namespace

void Levels::ReadAsField(const Frame& frame, std::string_view line, HeldLine& held) const {
  LineInfo& info = held.info;
  if (frame.structure && info.kind == LineKind::kCode && !info.label.Empty() &&
      !info.first_column) {
    info.field = true;  // its label, with a colon or not, names a field
  }
  // A prefix may be a field's name ("lock dd ?", "rep = 1"), whatever it was read to prefix.
  if (!frame.structure || info.kind != LineKind::kCode || !info.label.Empty() ||
      (info.group != Group::kInstruction && info.prefix.Empty()) ||
      (info.operands.Empty() && info.prefix.Empty())) {
    return;
  }
  LineContext context;
  context.ideal = held.ideal;
  context.in_structure = true;
  context.continues = held.after_comma ? Continues::kComma : Continues::kNo;
  LineInfo field;
  DescribeLine(LineBytes(line), context, layout_.tab_width, field);
  field.field = !field.label.Empty() && !field.first_column;
  info = field;
  held.read_as_field = true;
}

void Levels::StandWithOpener(const Frame& frame, LineInfo& info) {
  if (frame.section && info.kind == LineKind::kCode && info.label.Empty() &&
      info.operands.Empty() && info.group != Group::kSection) {
    info.group = Group::kSection;
  }
}

Levels::Levels(const Layout& layout) : layout_(layout) {
  frames_.push_back(Frame{});
  open_.push_back(0);
}

const HeldLine* Levels::TellingLine(const Frame& frame, std::span<const HeldLine> lines) {
  const std::uint32_t first =
      frame.first != kNone ? frame.first : (frame.unnamed ? kNone : frame.first_name);
  return first == kNone ? nullptr : &lines[first];
}

Step Levels::StepOf(const HeldLine& held, std::string_view line, bool whole) {
  Step step = Step::kNone;
  const std::size_t level = nesting_.Next(line, held.info, whole, step);
  level_of_.push_back(static_cast<std::uint32_t>(level));
  return step;
}

void Levels::Learn(Frame& frame, const HeldLine* line, const HeldText& text, Column mnemonic) {
  const Frame& parent = frames_[frame.parent];
  if (line == nullptr) {
    frame.shift = parent.shift;
    frame.input_shift = parent.input_shift;
    return;
  }
  Column indent = 0;
  // A structure's fields, or the names of a body of data alone, tell it by where they stand.
  if (WhatTells(*line, text.Of(*line)) == Tells::kName) {
    indent = line->info.code_column - parent.input_shift;
  } else if (!frame.first_column) {
    indent = line->info.code_column - (mnemonic + parent.input_shift);
  }
  indent = std::max<Column>(indent, 0);
  frame.input_shift = parent.input_shift + indent;
  if (layout_.tabs) {
    indent = (indent + layout_.tab_width - 1) / layout_.tab_width * layout_.tab_width;
  }
  frame.shift = parent.shift + indent;
  frame.known = true;
}

void Levels::Structure(std::span<HeldLine> lines, const HeldText& text, bool whole) {
  frame_of_.clear();
  level_of_.clear();
  steps_.clear();
  for (HeldLine& held : lines) {
    const std::string_view line = text.Of(held);
    const std::uint32_t top = open_.back();
    std::uint32_t frame = top;
    Step step = Step::kNone;
    if (!StandsAlone(held.info.kind)) {
      // Read as a field first: its nesting step is that of the line as it will be read again.
      // Beyond the deepest level, the body it stands in is not the top one.
      if (beyond_ == 0) {
        ReadAsField(frames_[top], line, held);
      }
      step = StepOf(held, line, whole);
    } else {
      level_of_.push_back(0);
    }
    const auto note_tells = [&] {
      const Tells tells = WhatTells(held, line);
      Frame& body = frames_[top];
      if (top != 0 && body.first == kNone && !body.known) {
        const auto here = static_cast<std::uint32_t>(frame_of_.size());
        if (tells == Tells::kMnemonic || (tells == Tells::kName && body.structure)) {
          body.first = here;
        } else if (tells == Tells::kName && body.conditional && body.first_name == kNone &&
                   !held.info.structure) {
          body.first_name = here;
        }
        body.unnamed = body.unnamed || (tells != Tells::kName && held.info.kind == LineKind::kCode);
      }
    };
    switch (step) {
      case Step::kNone:
        note_tells();
        break;
      case Step::kOpen: {
        note_tells();
        if (open_.size() > Nesting::kMaxLevel) {
          ++beyond_;
          break;
        }
        Frame opened;
        opened.parent = top;
        opened.first_column = OpensInFirstColumn(held.info, line);
        opened.structure = OpensStructure(line, held.info);
        opened.section = held.info.group == Group::kSection;
        opened.conditional = held.info.kind == LineKind::kAsWritten;
        opened.base = frames_[top].base && opened.first_column;
        opened.known = false;
        opened.shift = frames_[top].shift;
        opened.input_shift = frames_[top].input_shift;
        frames_.push_back(opened);
        open_.push_back(static_cast<std::uint32_t>(frames_.size() - 1));
        break;
      }
      case Step::kMiddle:
        frame = top == 0 ? 0 : frames_[top].parent;
        break;
      case Step::kClose:
        if (beyond_ > 0) {
          --beyond_;
        } else if (open_.size() > 1) {
          StandWithOpener(frames_[open_.back()], held.info);
          open_.pop_back();
        }
        frame = open_.back();
        break;
      case Step::kCloseAfter:
        note_tells();
        if (beyond_ > 0) {
          --beyond_;
        } else if (open_.size() > 1) {
          open_.pop_back();
        }
        break;
    }
    frame_of_.push_back(frame);
    steps_.push_back(step);
  }
  // The bodies whose openers stand in the first column, outermost first: their shift is known
  // from their names alone.
  for (Frame& frame : frames_) {
    if (frame.base && !frame.known) {
      Learn(frame, TellingLine(frame, lines), text, 0);
    }
  }
}

void Levels::Shift(std::span<HeldLine> lines, const HeldText& text,
                   std::span<const Column> mnemonics) {
  for (Frame& frame : frames_) {
    if (!frame.known) {
      Learn(frame, TellingLine(frame, lines), text,
            frame.first == kNone ? 0 : mnemonics[frame.first]);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    HeldLine& held = lines[i];
    if (StandsAlone(held.info.kind)) {
      continue;
    }
    if (held.after_comma && held.info.group == Group::kSection) {
      held.indent = 0;  // moved off the first column, it would read as going on with the list above
    } else if (layout_.nest > 0) {
      held.indent = NestedBy(level_of_[i]);
    } else {
      held.indent = frames_[frame_of_[i]].shift;
    }
    held.input_indent = layout_.nest > 0 ? held.indent : frames_[frame_of_[i]].input_shift;
    const LineInfo& info = held.info;
    const std::string_view line = text.Of(held);
    held.name_stays = !info.label.Empty() && (layout_.nest > 0 || info.first_column ||
                                              (!info.field && line[info.label.end - 1] == ':'));
  }
}

void Levels::Carry() {
  // The bodies still open go on in the next window, as learned or still to learn.
  std::vector<Frame> carried;
  for (std::size_t k = 0; k < open_.size(); ++k) {
    Frame frame = frames_[open_[k]];
    frame.parent = k == 0 ? kNone : static_cast<std::uint32_t>(k - 1);
    frame.first = frame.first_name = kNone;
    frame.unnamed = false;
    carried.push_back(frame);
    open_[k] = static_cast<std::uint32_t>(k);
  }
  frames_ = std::move(carried);
}

Column Levels::Next(std::string_view head, LineInfo& info, bool ideal, bool after_comma,
                    Column mnemonic) {
  HeldLine held;
  held.size = head.size();
  const HeldText text(head, held.begin);
  held.info = info;
  held.ideal = ideal;
  held.after_comma = after_comma;
  Structure({&held, 1}, text, false);
  // Known from the line itself when it tells, else as its parent stands.
  Shift({&held, 1}, text, {&mnemonic, 1});
  Carry();
  info = held.info;
  return held.indent;
}

Column Levels::NestedBy(std::size_t level) const {
  // With tabs, a level takes whole tabs: every column of a nested line then moves alike, rounded
  // up to its tab stop or not.
  Column step = layout_.nest;
  if (layout_.tabs) {
    step = (step + layout_.tab_width - 1) / layout_.tab_width * layout_.tab_width;
  }
  return static_cast<Column>(level) * step;
}

}  // namespace sasm

/*
 * Draws the fixed screens of a run by placing the cursor, choosing colours and writing text on the
 * Console the caller passes in. The functions keep no state of their own: cursor, colours and
 * cells belong to that Console, so the order of calls matters. TitleScreen goes first, because it
 * clears the screen and leaves the yellow that ProgressCounter writes in. Each Locate and
 * SetColour carries its own failure address, which tells the failing step.
 */
#include "app/console_screens.h"

#include <string>

#include "program/program_texts.h"

namespace quillpod {
namespace {

using FA = FailureAddress;

constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kLightCyan = 11;
constexpr int kYellow = 14;

// Code page 437 double-line frame pieces.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

// A corner, 78 horizontal lines and the other corner: a whole row.
std::string FrameBar(char left, char right) {
  std::string bar(kScreenColumns, kHorizontal);
  bar.front() = left;
  bar.back() = right;
  return bar;
}

// One address for each Locate in Frame, so that the title frame and the closing box fail under
// different addresses. All four share a type, so the compiler cannot catch a swapped pair in the
// braces at the calls.
struct FrameAddresses {
  FailureAddress top, left, right, bottom;
};

// The three rows of a frame from top_row, in the current colours.
void Frame(Console& console, int top_row, FrameAddresses at) {
  console.Locate(at.top, top_row, 1);
  console.Write(FrameBar(kTopLeft, kTopRight));
  console.NewLine();
  console.Locate(at.left, top_row + 1, 1);
  // The length is explicit because a single char has no terminating zero.
  console.Write(std::string_view(&kVertical, 1));
  console.Locate(at.right, top_row + 1, kScreenColumns);
  console.Write(std::string_view(&kVertical, 1));
  console.NewLine();
  console.Locate(at.bottom, top_row + 2, 1);
  console.Write(FrameBar(kBottomLeft, kBottomRight));
  console.NewLine();
}

}  // namespace

void TitleScreen(Console& console) {
  console.SetColour(FA::kTitleScreenColour, kLightCyan, kBlack);
  console.ClearScreen();
  Frame(console, 1,
        {FA::kTitleFrameTop, FA::kTitleFrameLeft, FA::kTitleFrameRight,
         FA::kTitleFrameBottom});
  console.Locate(FA::kTitleTextPlace, 2, 13);
  console.SetColour(FA::kTitleTextColour, kYellow, kBlack);
  console.Write(ProgramTitle);
  console.Write(" - v");
  console.Write(ProgramVersion);
  console.SetColour(FA::kLabelColour, kYellow, kBlack);
  console.Locate(FA::kLabelPlace, 5, 27);
  console.Write("Reading Text Line No:");
}

void ProgressCounter(Console& console, std::int64_t line_count) {
  // Every count starts at the same cell, so a new one overwrites the last.
  console.Locate(FA::kCounterPlace, 5, 49);
  console.WriteNumberUsing("####", line_count);
  console.NewLine();
}

void OutputLine(Console& console, std::string_view output_path,
                int writing_column) {
  console.SetColour(FA::kOutputLineColour, kYellow, kBlack);
  console.Locate(FA::kOutputLinePlace, 6, writing_column);
  console.Write("Writing ");
  // A write of its own, so that a path too long for the rest of the row can move whole to the next
  // one.
  console.Write(output_path);
  console.NewLine();
}

void ClosingBox(Console& console) {
  console.SetColour(FA::kClosingBoxColour, kLightCyan);
  Frame(console, 9,
        {FA::kClosingBoxTop, FA::kClosingBoxLeft, FA::kClosingBoxRight,
         FA::kClosingBoxBottom});
  console.Locate(FA::kClosingBoxRightsPlace, 10, 11);
  console.Write(RightsLine);
  console.Locate(FA::kClosingBoxCursorPlace, 13, 1);
  // The short pause that belongs here shows nothing and takes no code.
  console.SetColour(FA::kClosingBoxResetColour, kLightGrey, kBlack);
}

}  // namespace quillpod

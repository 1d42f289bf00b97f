#include "app/console_screens.h"

#include <string>

#include "program/program_texts.h"

namespace quillpod {
namespace {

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

struct FrameAddresses {
  FailureAddress top, left, right, bottom;
};

// The three rows of a frame from top_row, in the current colours.
void Frame(Console& console, int top_row, FrameAddresses at) {
  console.Locate(at.top, top_row, 1);
  console.Write(FrameBar(kTopLeft, kTopRight));
  console.NewLine();
  console.Locate(at.left, top_row + 1, 1);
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
  using enum FailureAddress;
  console.SetColour(kTitleScreenColour, kLightCyan, kBlack);
  console.ClearScreen();
  Frame(console, 1,
        {kTitleFrameTop, kTitleFrameLeft, kTitleFrameRight, kTitleFrameBottom});
  console.Locate(kTitleTextPlace, 2, 13);
  console.SetColour(kTitleTextColour, kYellow, kBlack);
  console.Write(ProgramTitle);
  console.Write(" - v");
  console.Write(ProgramVersion);
  console.SetColour(kLabelColour, kYellow, kBlack);
  console.Locate(kLabelPlace, 5, 27);
  console.Write("Reading Text Line No:");
}

void ProgressCounter(Console& console, std::int64_t line_count) {
  console.Locate(FailureAddress::kCounterPlace, 5, 49);
  console.WriteNumberUsing("####", line_count);
  console.NewLine();
}

void OutputLine(Console& console, std::string_view output_path,
                int writing_column) {
  console.SetColour(FailureAddress::kOutputLineColour, kYellow, kBlack);
  console.Locate(FailureAddress::kOutputLinePlace, 6, writing_column);
  console.Write("Writing ");
  console.Write(output_path);
  console.NewLine();
}

void ClosingBox(Console& console) {
  using enum FailureAddress;
  console.SetColour(kClosingBoxColour, kLightCyan);
  Frame(console, 9,
        {kClosingBoxTop, kClosingBoxLeft, kClosingBoxRight, kClosingBoxBottom});
  console.Locate(kClosingBoxRightsPlace, 10, 11);
  console.Write(RightsLine);
  console.Locate(kClosingBoxCursorPlace, 13, 1);
  // The short pause that belongs here shows nothing and takes no code.
  console.SetColour(kClosingBoxResetColour, kLightGrey, kBlack);
}

}  // namespace quillpod

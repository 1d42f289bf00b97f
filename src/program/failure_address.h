// The failure address: a fixed number for each place in the program where an
// operation can fail.  A sysop's report "Error 76 at address 112" leads a
// maintainer straight to the line of this list, and from its name to the
// call.  Numbers are grouped by the part of the program they stand in:
//   1xx run sequence     2xx configuration reader   3xx newsletter blocks
//   4xx console screens  5xx failure paths and error log
// Never renumber an entry: old logs refer to it.  A file that names many
// addresses writes `using FA = FailureAddress;` and then FA::kBodyText.
#pragma once

#include <cstdint>

namespace quillpod {

#define QUILLPOD_FAILURE_ADDRESSES(X)                                  \
  /* Run sequence */                                                   \
  X(kCommandTail, 101)             /* the command tail too long */     \
  X(kInputExistenceTest, 102)      /* existence test of the text */    \
  X(kConfigExistenceTest, 103)     /* existence test of the .CFG */    \
  X(kBoardDirectoryBackslash, 104) /* the trailing backslash */        \
  X(kOpenInputText, 105)           /* the text opened on channel 1 */  \
  X(kFormOutputPath, 106)          /* the output path formed */        \
  X(kOpenNewsletter, 107)          /* BBSNEWS.BBS opened, channel 2 */ \
  X(kBodyAtEnd, 108)               /* end of text tested */            \
  X(kBodyReadLine, 109)            /* a text line read */              \
  X(kBodyColourCode, 110)          /* "@X0B" of a body line */         \
  X(kBodyText, 111)                /* the text of a body line */       \
  X(kBodyLineEnd, 112)             /* the end of a body line */        \
  X(kCloseAll, 113)                /* all channels closed */           \
  X(kOutOfMemory, 114)             /* memory exhausted anywhere */     \
  X(kUnexpectedFailure, 115)       /* any other exception anywhere */  \
  /* Configuration reader */                                           \
  X(kOpenConfig, 201)                                                  \
  X(kConfigAtEnd, 202)                                                 \
  X(kConfigReadLine, 203)                                              \
  X(kConfigKey, 204) /* the key taken: a line without "=" */           \
  X(kCloseConfig, 205)                                                 \
  /* Newsletter blocks */                                              \
  X(kHeaderDisplayCodes, 301)                                          \
  X(kHeaderDisplayCodesEnd, 302)                                       \
  X(kHeaderFirstRule, 303)                                             \
  X(kHeaderFirstRuleEnd, 304)                                          \
  X(kBoardLineColourCode, 305)                                         \
  X(kBoardLineBoardId, 306)                                            \
  X(kBoardLineNewsletter, 307)                                         \
  X(kBoardLineDateTab, 308)                                            \
  X(kBoardLineDate, 309)                                               \
  X(kBoardLineSysopTab, 310)                                           \
  X(kBoardLineSysopName, 311)                                          \
  X(kBoardLineEnd, 312)                                                \
  X(kHeaderSecondRule, 313)                                            \
  X(kHeaderSecondRuleEnd, 314)                                         \
  X(kTrailerFirstRule, 315)                                            \
  X(kTrailerFirstRuleEnd, 316)                                         \
  X(kTitleLineTab, 317)                                                \
  X(kTitleLineText, 318)                                               \
  X(kTitleLineEnd, 319)                                                \
  X(kRightsLineTab, 320)                                               \
  X(kRightsLineText, 321)                                              \
  X(kRightsLineEnd, 322)                                               \
  X(kTrailerSecondRule, 323)                                           \
  X(kTrailerSecondRuleEnd, 324)                                        \
  X(kTrailerPause, 325)                                                \
  X(kTrailerPauseEnd, 326)                                             \
  /* Console screens */                                                \
  X(kTitleScreenColour, 401)                                           \
  X(kTitleFrameTop, 402)                                               \
  X(kTitleFrameLeft, 403)                                              \
  X(kTitleFrameRight, 404)                                             \
  X(kTitleFrameBottom, 405)                                            \
  X(kTitleTextPlace, 406)                                              \
  X(kTitleTextColour, 407)                                             \
  X(kLabelColour, 408)                                                 \
  X(kLabelPlace, 409)                                                  \
  X(kCounterPlace, 410)                                                \
  X(kOutputLineColour, 411)                                            \
  X(kOutputLinePlace, 412)                                             \
  X(kClosingBoxColour, 413)                                            \
  X(kClosingBoxTop, 414)                                               \
  X(kClosingBoxLeft, 415)                                              \
  X(kClosingBoxRight, 416)                                             \
  X(kClosingBoxBottom, 417)                                            \
  X(kClosingBoxRightsPlace, 418)                                       \
  X(kClosingBoxCursorPlace, 419)                                       \
  X(kClosingBoxResetColour, 420)                                       \
  /* Failure paths and error log */                                    \
  X(kMissingFileColour, 501)                                           \
  X(kMissingFilePlace, 502)                                            \
  X(kMissingFileResetColour, 503)                                      \
  X(kMissingFileWait, 504)                                             \
  X(kMissingKeyPlace, 505)                                             \
  X(kFatalCloseAll, 506)                                               \
  X(kFatalMessagePlace, 507)                                           \
  X(kLogExistenceTest, 508)                                            \
  X(kLogOpenNew, 509)                                                  \
  X(kLogOpenAppend, 510)                                               \
  X(kLogHeadingTitle, 511)                                             \
  X(kLogHeadingTitleEnd, 512)                                          \
  X(kLogHeadingFirstRule, 513)                                         \
  X(kLogHeadingFirstRuleEnd, 514)                                      \
  X(kLogHeadingDate, 515)                                              \
  X(kLogHeadingTimeTab, 516)                                           \
  X(kLogHeadingTime, 517)                                              \
  X(kLogHeadingDescriptionTab, 518)                                    \
  X(kLogHeadingDescription, 519)                                       \
  X(kLogHeadingColumnsEnd, 520)                                        \
  X(kLogHeadingSecondRule, 521)                                        \
  X(kLogHeadingSecondRuleEnd, 522)                                     \
  X(kLogRecordDate, 523)                                               \
  X(kLogRecordTimeTab, 524)                                            \
  X(kLogRecordTime, 525)                                               \
  X(kLogRecordDescriptionTab, 526)                                     \
  X(kLogRecordMessage, 527)                                            \
  X(kLogRecordError, 528)                                              \
  X(kLogRecordErrorNumber, 529)                                        \
  X(kLogRecordAtAddress, 530)                                          \
  X(kLogRecordFailureAddress, 531)                                     \
  X(kLogRecordEnd, 532)                                                \
  X(kLogClose, 533)                                                    \
  X(kLogCutLineEnd, 534)

enum class FailureAddress : std::uint16_t {
  kNone = 0,  // a failure that stands at no place of its own
#define QUILLPOD_ENUMERATE(name, number) name = number,
  QUILLPOD_FAILURE_ADDRESSES(QUILLPOD_ENUMERATE)
#undef QUILLPOD_ENUMERATE
};

// Every failure address, in the order of the list above.
inline constexpr FailureAddress kAllFailureAddresses[] = {
#define QUILLPOD_LIST(name, number) FailureAddress::name,
    QUILLPOD_FAILURE_ADDRESSES(QUILLPOD_LIST)
#undef QUILLPOD_LIST
};

}  // namespace quillpod

/*
 * Checks how a list of arguments becomes one action with its file names and values, or a refusal
 * with a one-line message. Each case is parsed from scratch, and the result carries the action,
 * the values and any error together. Options may stand before or after the data file, but some
 * exclude each other or make sense only beside another.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace kesmo {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, OptionsAndTheDataFile) {
  // The default for text_file lets cases without a text file leave that column out.
  const struct {
    std::vector<std::string> arguments;
    Action action;
    const char* display;
    const char* data_file;
    const char* text_file = "";
  } cases[] = {
      {{}, Action::Run, "", ""},
      {{"lessons"}, Action::Run, "", "lessons"},
      {{"--terminal", "lessons"}, Action::Run, "terminal", "lessons"},
      {{"lessons", "--window"}, Action::Run, "window", "lessons"},
      {{"--window", "--window"}, Action::Run, "window", ""},
      {{"--", "--help"}, Action::Run, "", "--help"},  // a file of that name
      {{"-"}, Action::Run, "", "-"},
      {{"--help"}, Action::Help, "", ""},
      {{"-h"}, Action::Help, "", ""},
      {{"lessons", "--version"}, Action::Version, "", "lessons"},
      {{"--text", "first.txt"}, Action::Run, "", "", "first.txt"},
      {{"--text=first.txt", "lessons"}, Action::Run, "", "lessons", "first.txt"},
      {{"lessons", "--text", "--window"}, Action::Run, "", "lessons", "--window"},  // the option's own word
      {{"--text", "a.txt", "--text", "a.txt"}, Action::Run, "", "", "a.txt"},
      {{"--", "--text", "a.txt"}, Action::Refuse, "", "--text", ""},
      {{"--export-stats", "out.csv"}, Action::ExportStats, "", ""},
      {{"--export-stats=out.csv", "--help"}, Action::Help, "", ""},
  };
  // After "--" the words are file names, so "--text" becomes the data file and "a.txt" is one file
  // too many. The refused line still carries the data file found before the error. Repeating an
  // option with the same value is accepted.
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.display, c.display);
    EXPECT_EQ(line.data_file, c.data_file);
    EXPECT_EQ(line.text_file, c.text_file);
    // Looked at only when the action is the export, since "--help" takes over the action in the
    // last case.
    if (line.action == Action::ExportStats) EXPECT_EQ(line.export_file, "out.csv");
  }
}

TEST(CommandLine, DecodeNamesARecordingAndTimesGoWithIt) {
  // Both orders are tried, because "--times" alone is refused and must not be judged before the
  // rest has been read.
  for (const auto& arguments : {std::vector<std::string>{"--decode", "cq.wav", "--times"},
                                std::vector<std::string>{"--times", "--decode=cq.wav"}}) {
    const CommandLine line = parse_command_line(arguments);
    EXPECT_EQ(line.action, Action::Decode);
    EXPECT_EQ(line.decode_file, "cq.wav");
    EXPECT_TRUE(line.times);
  }
  EXPECT_FALSE(parse_command_line({"--decode", "cq.wav"}).times);
  const CommandLine listen = parse_command_line({"--listen=k.monitor", "--times"});
  EXPECT_EQ(listen.action, Action::Listen);
  EXPECT_EQ(listen.listen_source, "k.monitor");
  EXPECT_TRUE(listen.times);
  // The source is optional and given with "=", so a bare "--listen" is accepted with an empty
  // name, while a bare "--decode" is refused.
  EXPECT_EQ(parse_command_line({"--listen"}).listen_source, "");
  EXPECT_EQ(parse_command_line({"--sources"}).action, Action::Sources);
  EXPECT_EQ(parse_command_line({"--decode", "a.wav", "--pitch", "650"}).pitch, 650);
  // 1500 is the highest pitch accepted, and the option may come before the one it belongs to.
  EXPECT_EQ(parse_command_line({"--pitch=1500", "--listen"}).pitch, 1500);
}

TEST(CommandLine, WhatIsRefusedSaysWhyOnOneLine) {
  // The second column is a piece of text the message must contain, usually the offending word or
  // the rule broken. "--textfile" must be named as a whole and not be taken for "--text" with
  // something attached.
  const struct {
    std::vector<std::string> arguments;
    const char* names;
  } cases[] = {
      {{"--frob"}, "--frob"},
      {{"-x", "lessons"}, "-x"},
      {{"--window=yes"}, "--window=yes"},
      {{"--window", "--terminal"}, "--terminal"},
      {{"one", "two"}, "two"},
      {{""}, "empty"},
      {{"--text"}, "--text needs"},
      {{"--text="}, "--text needs"},
      {{"--text", ""}, "--text needs"},
      {{"--text", "a.txt", "--text=b.txt"}, "b.txt"},
      {{"--textfile"}, "--textfile"},
      {{"--export-stats"}, "--export-stats needs"},
      {{"--export-stats="}, "--export-stats needs"},
      {{"--export-statistics"}, "--export-statistics"},
      {{"--decode"}, "--decode needs"},
      {{"--decode="}, "--decode needs"},
      {{"--times"}, "--times goes with --decode"},
      {{"--decode", "a.wav", "--decode=b.wav"}, "b.wav"},
      {{"--decode", "a.wav", "--window"}, "takes no display"},
      {{"--decode", "a.wav", "lessons"}, "takes no display"},
      {{"--decode", "a.wav", "--listen"}, "cannot both be given"},
      {{"--listen=a", "--listen=b"}, "only one source"},
      {{"--listen", "--terminal"}, "--listen takes no display"},
      {{"--listen", "--pitch=200"}, "300 to 1500, not 200"},
      {{"--listen", "--pitch", "7o0"}, "not 7o0"},
      {{"--listen", "--pitch"}, "--pitch needs"},
      {{"--pitch=700"}, "--pitch goes with"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, Action::Refuse) << c.names;
    EXPECT_NE(line.error.find(c.names), std::string::npos) << line.error;
    // The message must hold no line break, not even one at its end.
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
  }
}

TEST(CommandLine, HelpNamesTheOptionsTheWorkFileAndTheFolders) {
  const std::string help = command_line_help("/home/op/.config/kesmo", "/home/op/.local/share/kesmo");
  for (const char* part : {"--window", "--terminal", "--help", "--version", "--text FILE", "DATAFILE names the print work file",
                           "KESMO.PRN", "/home/op/.config/kesmo", "/home/op/.local/share/kesmo", "KESMO_COM1"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  // Walks the help text from one line break to the next; each stretch between them may be at most
  // 80 characters, and start then moves past the break.
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(command_line_version().rfind("kesmo ", 0), 0u);
}

}  // namespace
}  // namespace kesmo

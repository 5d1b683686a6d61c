// The final screen VARELKO leaves on a standard output that is not a terminal, for whole
// runs and for every way a run can stop. Expected screens are worked out from the screen
// layout by hand.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <string>
#include <vector>

#include "configs.h"
#include "pty_runner.h"
#include "test_support.h"

namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::TempDir;

using testing_configs::config_3_ports;

// Six lines: one session on each of ports A, @ and B.
const std::string log_3_ports =
    "121410000001CA Q1ABC-1\r\n"
    "121410050001XB Q1ABC\r\n"
    "121411000002C@ SYSOP\r\n"
    "121411100002XB\r\n"
    "121412000003CB Q2DEF-2\r\n"
    "121412300003XD Q2DEF\r\n";

// A BBS directory holding the three-port configuration and log.
void write_3_ports(const TempDir& dir) {
  dir.write("LOGTUK.CNF", config_3_ports);
  dir.write("TUKLOG.12", log_3_ports);
}

const std::string title = "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO.\n";

// The lines fatal_error writes after its message (trailing blanks trimmed).
const std::string fatal_tail =
    " Programme arr\x88t\x82.\n"
    " Modifiez ce qui ne vas pas.\n"
    " Pour relancer faire : \"VARELKO TUKLOG.nn\" avec nn le No de la semaine.\n";

ProgramResult varelko(const TempDir& dir, const std::vector<std::string>& args) {
  return run_program(VARELKO_BIN, args, dir.path());
}

// The screen of a complete run of the three-port log, up to its last line " C est fini.".
const std::string screen_3_ports = title +
                                   "\n"
                                   "\n"
                                   "Nombre de lignes lues : 6  Nombre de ports : 3\n"
                                   "\n"
                                   "Port Console enregistr\x82" "e (LOG.@).\n"
                                   "Port VHF enregistr\x82" "e (LOG.A).\n"
                                   "Port UHF enregistr\x82" "e (LOG.B).\n"
                                   "Total des LOGs enregistr\x82 (LOG.T).\n";

TEST(RunScreen, CompleteRunOverThreePorts) {
  TempDir dir;
  write_3_ports(dir);
  ProgramResult r = varelko(dir, {"tuklog.12"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, screen_3_ports + " C est fini.\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LOG.@", "LOG.A", "LOG.B", "LOG.T", "LOGTUK.CNF",
                                                     "TUKLOG.12"}));
}

TEST(RunScreen, BothConsolePathsShowTheSameScreen) {
  TempDir oui, non;
  oui.write("LOGTUK.CNF", config_3_ports);
  non.write("LOGTUK.CNF", "Q1BBS\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\nUHF,430 MHz\r\n***\r\nNON\r\n");
  oui.write("TUKLOG.12", log_3_ports);
  non.write("TUKLOG.12", log_3_ports);
  ProgramResult a = varelko(oui, {"TUKLOG.12"});
  ProgramResult b = varelko(non, {"TUKLOG.12"});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out);
}

TEST(RunScreen, PrescanShowsTheCountEveryTwentyLinesAndTheLastOneOnError7) {
  TempDir dir;
  dir.write("LOGTUK.CNF", config_3_ports);
  std::string log;
  for (int i = 0; i < 45; ++i) log += "121410000001CA Q1ABC-1\r\n";
  log += "12141O000001XB Q1ABC\r\n";  // a letter O in the stamp
  log += "121410000001XB Q1ABC\r\n";
  dir.write("TUKLOG.12", log);
  ProgramResult r = varelko(dir, {"TUKLOG.12"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "varelko : TUKLOG.12 : ligne 46 : le caract\x8Are 6 de l'horodatage n'est pas un chiffre\n");
  // Line 46 is the bad one; row 4 still shows 40, the last refresh, and the report begins
  // right after it on the same row.
  EXPECT_EQ(r.out, title +
                       "\n"
                       "\n"
                       "Nombre de lignes lues : 40\n"
                       " Les donnees du fichier TUKLOG.12 sont incompatibles. Voir ligne :\n"
                       " 12141O000001XB Q1ABC\n" +
                       fatal_tail);
}

struct ErrorCase {
  const char* name;
  const char* config;  // nullptr: no LOGTUK.CNF
  const char* log;     // nullptr: no log file
  std::vector<std::string> args;
  const char* screen;  // what follows the title rows (or the whole screen when no title)
  bool titled;
  const char* diagnostic;  // the line on standard error
};

class FatalErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FatalErrors, Screen) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  if (c.config) dir.write("LOGTUK.CNF", c.config);
  if (c.log) dir.write("TUKLOG.12", c.log);
  ProgramResult r = varelko(dir, c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.diagnostic);
  std::string expected = (c.titled ? title + "\n" : std::string()) + c.screen + fatal_tail;
  EXPECT_EQ(r.out, expected);
}

const char* good_config = "Q1BBS\r\n***\r\nOUI\r\n";

// A bad line of 158 characters: with the blank in front of it, the row fills to column
// 80 and the cursor goes on at once on the next row, where the last 79 characters end
// the line; the closing lines follow directly below.
const std::string long_bad_line = std::string(158, 'X') + "\r\n";
const std::string long_bad_line_screen = "\nNombre de lignes lues :\n"
                                         " Les donnees du fichier TUKLOG.12 sont incompatibles. Voir ligne :\n"
                                         " " + std::string(79, 'X') + "\n" + std::string(79, 'X') + "\n";

// A bad line past the first quarter megabyte the reader holds at a time: 20,000 good
// lines of 24 bytes come before it.
const std::string bad_line_far_on = [] {
  std::string s;
  for (int i = 0; i < 20000; ++i) s += "121410000001CA Q1ABC-1\r\n";
  return s + "12141000$001XB\r\n";
}();
const std::string bad_line_far_on_screen = "\nNombre de lignes lues : 20000\n"
                                           " Les donnees du fichier TUKLOG.12 sont incompatibles. Voir ligne :\n"
                                           " 12141000$001XB\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FatalErrors,
    ::testing::Values(
        ErrorCase{"NoArgument", good_config, nullptr, {}, "\n Il manque le Nom du fichier LOG.\n", true,
                  "varelko : il manque le nom du journal (varelko TUKLOG.nn)\n"},
        ErrorCase{"OnlyBlankArguments", good_config, nullptr, {" ", "\t"},
                  "\n Il manque le Nom du fichier LOG.\n", true,
                  "varelko : il manque le nom du journal (varelko TUKLOG.nn)\n"},
        // The configuration is read before the command line.
        ErrorCase{"NoConfigurationNoArgument", nullptr, nullptr, {},
                  "\n Le fichier LOGTUK.CNF est absent du repertoire courant.\n", false,
                  "varelko : LOGTUK.CNF : fichier ou r\x82pertoire absent\n"},
        ErrorCase{"MissingLog", good_config, nullptr, {"tuklog.12"},
                  "\n Le fichier TUKLOG.12 n existe pas.\n", true,
                  "varelko : TUKLOG.12 : fichier ou r\x82pertoire absent\n"},
        ErrorCase{"EmptyLog", good_config, "", {"tuklog.12"}, "\n Le fichier TUKLOG.12 est vide.\n", true,
                  "varelko : TUKLOG.12 : le journal est vide\n"},
        ErrorCase{"BlankLog", good_config, " \r\n\t\r\n\r\n", {"tuklog.12"},
                  "\n Le fichier TUKLOG.12 est vide.\n", true,
                  "varelko : TUKLOG.12 : le journal est vide\n"},
        ErrorCase{"OnlyCtrlZ", good_config, "\x1a\x1a", {"tuklog.12"}, "\n Le fichier TUKLOG.12 est vide.\n",
                  true, "varelko : TUKLOG.12 : le journal est vide\n"},
        ErrorCase{"NoConnection", good_config, "121410000001XB Q1ABC\r\n121410000001MR 12\r\n", {"TUKLOG.12"},
                  "\nNombre de lignes lues : 2  Nombre de ports : 0\n\n"
                  " Il n y a pas de connexions dans votre Log !\n",
                  true, "varelko : TUKLOG.12 : aucune connexion dans le journal\n"},
        // Connections on ports above H only count as no connection at all.
        ErrorCase{"OnlyPortsAboveH", good_config, "121410000001CI Q1ABC-1\r\n121410000001CZ Q1ABC-1\r\n",
                  {"TUKLOG.12"},
                  "\nNombre de lignes lues : 2  Nombre de ports : 0\n\n"
                  " Il n y a pas de connexions dans votre Log !\n",
                  true, "varelko : TUKLOG.12 : aucune connexion dans le journal\n"},
        ErrorCase{"ShortStamp", good_config, "12141000\r\n", {"TUKLOG.12"},
                  "\nNombre de lignes lues :\n"
                  " Les donnees du fichier TUKLOG.12 sont incompatibles. Voir ligne :\n"
                  " 12141000\n",
                  true, "varelko : TUKLOG.12 : ligne 1 : l'horodatage (10 chiffres MMJJHHMMSS) est incomplet\n"},
        ErrorCase{"BadLineShownWithoutItsLeadingBlanks", good_config,
                  "121410000001CA Q1ABC-1\r\n   \t x21410000001XB\r\n", {"TUKLOG.12"},
                  "\nNombre de lignes lues :\n"
                  " Les donnees du fichier TUKLOG.12 sont incompatibles. Voir ligne :\n"
                  " x21410000001XB\n",
                  true, "varelko : TUKLOG.12 : ligne 2 : le caract\x8Are 1 de l'horodatage n'est pas un chiffre\n"},
        // Standard error counts the lines as an editor does, blank ones included.
        ErrorCase{"BadLineAfterBlankLines", good_config,
                  "121410000001CA Q1ABC-1\r\n\r\n \r\n121410000001XB\r\n12141O000001XB\r\n", {"TUKLOG.12"},
                  "\nNombre de lignes lues :\n"
                  " Les donnees du fichier TUKLOG.12 sont incompatibles. Voir ligne :\n"
                  " 12141O000001XB\n",
                  true, "varelko : TUKLOG.12 : ligne 5 : le caract\x8Are 6 de l'horodatage n'est pas un chiffre\n"},
        ErrorCase{"BadLineAfterBlankLinesOfAUnixLog", good_config,
                  "121410000001CA Q1ABC-1\n\n\n121410000O01XB\n", {"TUKLOG.12"},
                  "\nNombre de lignes lues :\n"
                  " Les donnees du fichier TUKLOG.12 sont incompatibles. Voir ligne :\n"
                  " 121410000O01XB\n",
                  true, "varelko : TUKLOG.12 : ligne 4 : le caract\x8Are 10 de l'horodatage n'est pas un chiffre\n"},
        ErrorCase{"BadLineFarOn", good_config, bad_line_far_on.c_str(), {"TUKLOG.12"},
                  bad_line_far_on_screen.c_str(), true,
                  "varelko : TUKLOG.12 : ligne 20001 : le caract\x8Are 9 de l'horodatage n'est pas un chiffre\n"},
        ErrorCase{"BadLineFillsARowToColumn80", good_config, long_bad_line.c_str(), {"TUKLOG.12"},
                  long_bad_line_screen.c_str(), true,
                  "varelko : TUKLOG.12 : ligne 1 : le caract\x8Are 1 de l'horodatage n'est pas un chiffre\n"},
        ErrorCase{"EmptyConfiguration", " \r\n\r\n", nullptr, {"TUKLOG.12"},
                  "\n Le fichier LOGTUK.CNF est vide ou incomplet.\n", false,
                  "varelko : LOGTUK.CNF : fichier vide ou incomplet\n"},
        ErrorCase{"ConfigurationOfOneLine", "Q1BBS\r\n", nullptr, {"TUKLOG.12"},
                  "\n Le fichier LOGTUK.CNF est vide ou incomplet.\n", false,
                  "varelko : LOGTUK.CNF : fichier vide ou incomplet\n"},
        ErrorCase{"ConfigurationEndsAfterStars", "Q1BBS\r\nA,B\r\n***\r\n", nullptr, {"TUKLOG.12"},
                  "\n Le fichier LOGTUK.CNF est vide ou incomplet.\n", false,
                  "varelko : LOGTUK.CNF : fichier vide ou incomplet\n"},
        ErrorCase{"ConfigurationEndsInThePortList", "Q1BBS\r\nA,B\r\nC,D\r\n", nullptr, {"TUKLOG.12"},
                  "\n Le fichier LOGTUK.CNF est vide ou incomplet.\n", false,
                  "varelko : LOGTUK.CNF : fichier vide ou incomplet\n"},
        ErrorCase{"LowerCaseDisplayWord", "Q1BBS\r\n***\r\noui\r\n", nullptr, {"TUKLOG.12"},
                  "\n Le fichier LOGTUK.CNF est vide ou incomplet.\n", false,
                  "varelko : LOGTUK.CNF : fichier vide ou incomplet\n"},
        // After nine port lines the list ends by itself: "***" is then the display line.
        ErrorCase{"NinePortLinesThenStars",
                  "Q1BBS\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\ne,5\r\nf,6\r\ng,7\r\nh,8\r\ni,9\r\n***\r\nOUI\r\n", nullptr,
                  {"TUKLOG.12"}, "\n Le fichier LOGTUK.CNF est vide ou incomplet.\n", false,
                  "varelko : LOGTUK.CNF : fichier vide ou incomplet\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

// A log that ends its run in a pass: LOG.@ is a directory, so the first report cannot be
// created. The screen keeps the pass rows as they stood, then the failure report.
std::string pass_zero_failure_screen(const std::string& counts, const std::string& config_title = title) {
  return config_title +
         "\n"
         "\n"
         "Nombre de lignes lues : " + counts.substr(counts.find('/') + 2) + "  Nombre de ports : 1\n"
         "\n"
         " Extraction pour le port\n"
         "\n"
         " Traitement : " + counts + "\n"
         "\n"
         " Enregistrement sur disque.\n"
         "\n"
         " Erreur d entree/sortie 21 sur le fichier LOG.@ : c'est un r\x82pertoire.\n"
         " Programme arr\x88t\x82.\n";
}

struct PassCase {
  const char* name;
  std::string log;
  const char* counts;  // the pass counter and line_count as row 8 shows them
};

class PassCount : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassCount, ShownAtTheEndOfThePass) {
  TempDir dir;
  dir.write("LOGTUK.CNF", good_config);
  dir.write("TUKLOG.12", GetParam().log);
  ASSERT_EQ(::mkdir(dir.file("LOG.@").c_str(), 0755), 0);
  ProgramResult r = varelko(dir, {"TUKLOG.12"});
  EXPECT_EQ(r.status, 21);
  EXPECT_EQ(r.err, "varelko : LOG.@ : c'est un r\x82pertoire\n");
  EXPECT_EQ(r.out, pass_zero_failure_screen(GetParam().counts));
}

std::string lines(int n, const std::string& line = "121410000001C@ x\r\n") {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassCount,
    ::testing::Values(
        PassCase{"TwentyFiveLines", lines(25), "25 / 25"},
        PassCase{"TenLines", lines(10), "10 / 10"},
        // The pass reads its first line without the end test: a blank head is one more line.
        PassCase{"BlankFirstLine", "   \r\n\r\n" + lines(3), "4 / 3"},
        // A tab at the head is dropped like a blank, so the first line is the same line.
        PassCase{"TabFirstLine", "\t" + lines(3), "3 / 3"},
        PassCase{"IndentedAndBlankLines", "  121410000001C@ x\r\n\r\n \t \r\n\t121410000001C@ x\r\n", "2 / 2"},
        PassCase{"CtrlZEndsTheLog", lines(2) + "\x1a" + lines(5), "2 / 2"},
        PassCase{"CarriageReturnsOnly", "121410000001C@ x\r121410000001C@ y\r121410000001C@ z\r", "3 / 3"},
        // A log saved with line feeds alone: they end its lines.
        PassCase{"LineFeedsOnly", "121410000001C@ x\n121410000001C@ y\n121410000001C@ z\n", "3 / 3"},
        // In a log with CR LF ends, a lone line feed does not end a line: the first two
        // are one line.
        PassCase{"LoneLineFeedInADosLog", "121410000001C@ x\n121410000001C@ y\r\n121410000001C@ z\r\n", "2 / 2"},
        PassCase{"OverlongLines", "121410000001C@ " + std::string(100000, 'x') + "\r\n" + lines(1), "2 / 2"}),
    [](const ::testing::TestParamInfo<PassCase>& p) { return std::string(p.param.name); });

TEST(RunScreen, ReadFailureOfTheLog) {
  TempDir dir;
  dir.write("LOGTUK.CNF", good_config);
  // A regular file whose first read fails.
  ASSERT_EQ(::symlink("/proc/self/mem", dir.file("TUKLOG.12").c_str()), 0);
  ProgramResult r = varelko(dir, {"TUKLOG.12"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "varelko : TUKLOG.12 : erreur du p\x82riph\x82rique\n");
  EXPECT_EQ(r.out, title +
                       "\n"
                       "\n"
                       " Erreur d entree/sortie 5 sur le fichier TUKLOG.12 : erreur du p\x82riph\x82rique.\n"
                       " Programme arr\x88t\x82.\n");
}

TEST(RunScreen, FifoOrDirectoryAsLogCannotBeOpened) {
  for (bool fifo : {true, false}) {
    TempDir dir;
    dir.write("LOGTUK.CNF", good_config);
    if (fifo) {
      ASSERT_EQ(::mkfifo(dir.file("TUKLOG.12").c_str(), 0644), 0);
    } else {
      ASSERT_EQ(::mkdir(dir.file("TUKLOG.12").c_str(), 0755), 0);
    }
    ProgramResult r = varelko(dir, {"TUKLOG.12"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, fifo ? "varelko : TUKLOG.12 : n'est pas un fichier ordinaire\n"
                          : "varelko : TUKLOG.12 : c'est un r\x82pertoire\n");
    EXPECT_EQ(r.out, title + "\n\n Le fichier TUKLOG.12 n existe pas.\n" + fatal_tail);
  }
}

struct NameCase {
  const char* argument;
  const char* file_on_disk;  // what the directory holds
  const char* shown;         // the name the messages show
};

class LogNames : public ::testing::TestWithParam<NameCase> {};

// Each log here is empty, so error 3 names the file that was opened.
TEST_P(LogNames, NormalisedAndFoundWhateverTheirCase) {
  const NameCase& c = GetParam();
  TempDir dir;
  dir.write("LOGTUK.CNF", good_config);
  ::mkdir(dir.file("logs").c_str(), 0755);
  dir.write(c.file_on_disk, " \r\n");
  ProgramResult r = varelko(dir, {c.argument});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, title + "\n\n Le fichier " + c.shown + " est vide.\n" + fatal_tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogNames,
    ::testing::Values(NameCase{"tuklog.12", "TUKLOG.12", "TUKLOG.12"},
                      NameCase{"tuklog.1234", "TUKLOG.123", "TUKLOG.123"},
                      NameCase{"tuklog.12", "tuklog.12", "TUKLOG.12"},
                      NameCase{"TukLog", "tuklog", "TUKLOG"},
                      NameCase{"  tuklog.12  ", "TUKLOG.12", "TUKLOG.12"},
                      NameCase{"logs/tuklog.1234", "logs/TukLog.123", "logs/TUKLOG.123"},
                      NameCase{"./logs/t.u.k.x", "logs/T.U.K", "./logs/T.U.K"}),
    testing_support::named_by([](const NameCase& c) { return std::string(c.argument); }));

TEST(LogNames, OfSeveralNamesDifferingInCaseTheFirstInByteOrderIsRead) {
  TempDir dir;
  dir.write("LOGTUK.CNF", good_config);
  // No TUKLOG.12: "Tuklog.12" comes before "tuklog.12" (T is 0x54, t 0x74).
  dir.write("tuklog.12", lines(3));
  dir.write("Tuklog.12", lines(2));
  ProgramResult r = varelko(dir, {"tuklog.12"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, title +
                       "\n"
                       "\n"
                       "Nombre de lignes lues : 2  Nombre de ports : 1\n"
                       "\n"
                       "Port  enregistr\x82" "e (LOG.@).\n"
                       "Total des LOGs enregistr\x82 (LOG.T).\n"
                       " C est fini.\n");
}

TEST(LogNames, AnOverlongPathIsNeverCutIntoAnotherFile) {
  TempDir dir;
  dir.write("LOGTUK.CNF", good_config);
  std::string path = "./" + std::string(300, 'd') + "/tuklog.12";
  ProgramResult r = varelko(dir, {path});
  EXPECT_EQ(r.status, 1);
  // log_name keeps its first 255 characters ("./" and 253 d); " Le fichier ./" takes 14
  // columns of the first row, so the rows break after 66, 80 and 80 d.
  EXPECT_EQ(r.out, title + "\n\n Le fichier ./" + std::string(66, 'd') + "\n" + std::string(80, 'd') + "\n" +
                       std::string(80, 'd') + "\n" + std::string(27, 'd') + " n existe pas.\n" + fatal_tail);
  EXPECT_EQ(r.err, "varelko : ./" + std::string(253, 'd') + " : nom de fichier trop long\n");
}

struct ConfigCase {
  const char* name;
  const char* config;
  const char* title_row;
};

class Configurations : public ::testing::TestWithParam<ConfigCase> {};

// Runs a one-line log of port @ so that the title and the name of port 0 show.
TEST_P(Configurations, AcceptedWithTheirTitle) {
  TempDir dir;
  dir.write("LOGTUK.CNF", GetParam().config);
  dir.write("TUKLOG.12", "121410000001C@ x\r\n");
  ProgramResult r = varelko(dir, {"TUKLOG.12"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), std::string(GetParam().title_row) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Configurations,
    ::testing::Values(
        ConfigCase{"Smallest", "Q1BBS\r\n***\r\nOUI\r\n",
                   "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO."},
        ConfigCase{"CallSignCutToSix", "Q1BBSXYZ commentaire\r\n***\r\nNON\r\n",
                   "Livre de bord du BBS Q1BBSX type TUK , Version 2.06 par l equipe VARELKO."},
        ConfigCase{"IndentedAndBlankLines", "\r\n\t Q1BBS\r\n\r\n  ***\r\n \t\r\n   OUI\r\n",
                   "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO."},
        ConfigCase{"DisplayWordOuix", "Q1BBS\r\n***\r\nOUIX\r\n",
                   "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO."},
        ConfigCase{"DisplayWordWithSemicolon", "Q1BBS\r\n***\r\nNON;\r\n",
                   "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO."},
        ConfigCase{"DisplayWordThenBlank", "Q1BBS\r\n***\r\nNON de toute facon\r\n",
                   "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO."},
        // The word before the blank is cut to its first three characters too.
        ConfigCase{"LongDisplayWordThenBlank", "Q1BBS\r\n***\r\nOUIX X\r\n",
                   "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO."},
        ConfigCase{"NinePortLines",
                   "Q1BBS\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\ne,5\r\nf,6\r\ng,7\r\nh,8\r\ni,9\r\nOUI\r\n",
                   "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO."}),
    [](const ::testing::TestParamInfo<ConfigCase>& p) { return std::string(p.param.name); });

TEST(Configurations, PortLinesNameThePorts) {
  TempDir dir;
  // Port 0 without a comma: an empty name and the label "Clavier"; port 1 has a name and a
  // label cut to 10; port 2 keeps its default name "2".
  dir.write("LOGTUK.CNF", "Q1BBS\r\nClavier\r\nVHF,144.650 MHz\r\n***\r\nOUI\r\n");
  dir.write("TUKLOG.12", "121410000001C@ x\r\n121410000002CB Q1A-1\r\n");
  ProgramResult r = varelko(dir, {"TUKLOG.12"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nPort  enregistr\x82" "e (LOG.@).\nPort VHF enregistr\x82" "e (LOG.A).\n"
                       "Port 2 enregistr\x82" "e (LOG.B).\n"),
            std::string::npos)
      << r.out;
  std::string report_a = dir.read("LOG.A");
  EXPECT_NE(report_a.find("           Livre de Bord du BBS de Q1BBS pour le port VHF 144.650 MH.\r\n"),
            std::string::npos);
}

// --html and --json stand anywhere among the arguments, in any order, either or both;
// each file written gets its line on the final screen, and the reports are those of a
// plain run.
TEST(CommandLine, PageAndDataOptions) {
  TempDir plain;
  write_3_ports(plain);
  ASSERT_EQ(varelko(plain, {"TUKLOG.12"}).status, 0);
  const std::string& head = screen_3_ports;
  const std::string page = "Page web enregistr\x82" "e (LOG.html).\n";
  const std::string data = "Donn\x82" "es enregistr\x82" "es (LOG.json).\n";
  struct Case {
    std::vector<std::string> args;
    bool html, json;
  };
  const Case cases[] = {
      {{"--html", "TUKLOG.12"}, true, false},
      {{"--json", "TUKLOG.12"}, false, true},
      {{"--json", "--html", "TUKLOG.12"}, true, true},
      {{" --html ", "", "tuklog.12", "--json", "TUKLOG.99"}, true, true},  // blanks around, blank words, rest ignored
      {{"--html", "--html", "TUKLOG.12"}, true, false},
      {{"TUKLOG.12", "--html"}, true, false},  // after the log name too
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    TempDir dir;
    write_3_ports(dir);
    ProgramResult r = varelko(dir, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, head + (c.html ? page : "") + (c.json ? data : "") + " C est fini.\n");
    std::vector<std::string> files{"LOG.@", "LOG.A", "LOG.B", "LOG.T"};
    if (c.html) files.push_back("LOG.html");
    if (c.json) files.push_back("LOG.json");
    files.insert(files.end(), {"LOGTUK.CNF", "TUKLOG.12"});
    EXPECT_EQ(dir.entries(), files);
    for (const char* report : {"LOG.@", "LOG.A", "LOG.B", "LOG.T"}) EXPECT_EQ(dir.read(report), plain.read(report)) << report;
  }

  // An option alone is no log name; after "--" every word is one.
  TempDir dir;
  dir.write("LOGTUK.CNF", config_3_ports);
  ProgramResult r = varelko(dir, {"--html", "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Il manque le Nom du fichier LOG.\n"), std::string::npos) << r.out;
  r = varelko(dir, {"--html", "--", "--xml", "-h"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Le fichier --XML n existe pas.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "varelko : --XML : fichier ou r\x82pertoire absent\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"LOGTUK.CNF"});
}

// A LOG.html that cannot be created (a directory stands in its place): the input/output
// failure names it, the text reports are complete, and no LOG.json is written.
TEST(CommandLine, PageThatCannotBeWritten) {
  TempDir dir;
  write_3_ports(dir);
  ASSERT_EQ(::mkdir(dir.file("LOG.html").c_str(), 0755), 0);
  ProgramResult r = varelko(dir, {"--html", "--json", "TUKLOG.12"});
  EXPECT_EQ(r.status, EISDIR);
  const std::string tail = "Total des LOGs enregistr\x82 (LOG.T).\n"
                           "\n"
                           " Erreur d entree/sortie 21 sur le fichier LOG.html : c'est un r\x82pertoire.\n"
                           " Programme arr\x88t\x82.\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_FALSE(dir.exists("LOG.json"));
  TempDir plain;
  write_3_ports(plain);
  ASSERT_EQ(varelko(plain, {"TUKLOG.12"}).status, 0);
  EXPECT_EQ(dir.read("LOG.T"), plain.read("LOG.T"));
}

// The usage text in French, its accents as code page 437 bytes (0x82 e acute, 0x85 a
// grave, 0x90 E acute, 0x97 u grave).
const std::string usage_text =
    "Usage : VARELKO [options] [--] TUKLOG.nn\n"
    "        VARELKO --history R\x90PERTOIRE [--list | --remove AAAA-MM-JJ]\n"
    "        VARELKO --history R\x90PERTOIRE [--year AAAA] --import TUKLOG.nn...\n"
    "  Lit LOGTUK.CNF et le journal du BBS TUKLOG.nn (nn : num\x82ro de la semaine)\n"
    "  dans le r\x82pertoire courant, et \x82" "crit le Livre de Bord LOG.@, LOG.A, ...\n"
    "  (un fichier par port) et LOG.T (tous les ports). Les fins de ligne DOS\n"
    "  (CR LF) et Unix (LF) sont reconnues.\n"
    "Les options se placent n'importe o\x97, jusqu'\x85 -- :\n"
    "  --html                \x82" "crit aussi LOG.html (page web)\n"
    "  --json                \x82" "crit aussi LOG.json (donn\x82" "es)\n"
    "  --history R\x90PERTOIRE  archive la semaine dans R\x90PERTOIRE et refait son\n"
    "                        historique (implique --html et --json) ; sans nom\n"
    "                        de journal, refait seulement l'historique\n"
    "  --year AAAA           ann\x82" "e du dernier jour du journal (1980 \x85 2099), pour\n"
    "                        un journal copi\x82 sans sa date de modification\n"
    "  --import              range dans l'historique chaque journal nomm\x82, sans\n"
    "                        rien \x82" "crire hors de R\x90PERTOIRE\n"
    "  --list                une ligne par semaine stock\x82" "e, admise ou non\n"
    "  --remove AAAA-MM-JJ   retire la semaine de ce premier jour de l'historique\n"
    "  -h, --help, /?        cette aide\n"
    "  --version             la version du programme\n";

// The usage text with each accented letter in UTF-8, or as "?".
std::string usage_in(bool utf8) {
  std::string out;
  for (char c : usage_text) {
    switch (static_cast<unsigned char>(c)) {
      case 0x82: out += utf8 ? "\xC3\xA9" : "?"; break;
      case 0x85: out += utf8 ? "\xC3\xA0" : "?"; break;
      case 0x90: out += utf8 ? "\xC3\x89" : "?"; break;
      case 0x97: out += utf8 ? "\xC3\xB9" : "?"; break;
      default: out += c;
    }
  }
  return out;
}

// A text of code page 437 bytes as a UTF-8 locale shows it (the bytes of the texts
// here: accents and guillemets), or unchanged.
std::string in_locale(const std::string& cp437, bool utf8) {
  if (!utf8) return cp437;
  std::string out;
  for (char c : cp437) {
    switch (static_cast<unsigned char>(c)) {
      case 0x82: out += "\xC3\xA9"; break;
      case 0x85: out += "\xC3\xA0"; break;
      case 0x89: out += "\xC3\xAB"; break;
      case 0x90: out += "\xC3\x89"; break;
      case 0x97: out += "\xC3\xB9"; break;
      case 0xAE: out += "\xC2\xAB"; break;
      case 0xAF: out += "\xC2\xBB"; break;
      default: out += c;
    }
  }
  return out;
}

// Each wrong command line: its message on standard error, then the usage text; exit
// status 64; nothing read (there is no LOGTUK.CNF) and nothing written, no folder of the
// history made. The first misuse is the one told, and it wins over the help.
TEST(CommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string unknown = "varelko : option inconnue \xAE ";
  const std::string missing = "varelko : il manque l'argument de \xAE ";
  const Case cases[] = {
      {{"--htmx", "tuklog.51"}, unknown + "--htmx \xAF"},
      {{"tuklog.51", "-v"}, unknown + "-v \xAF"},
      {{" --XML "}, unknown + "--XML \xAF"},  // the word, without its blanks
      {{"-"}, unknown + "- \xAF"},
      {{"-a\x1B" "b\nc"}, unknown + "-a?b?c \xAF"},  // its control bytes do not act, nor split the line
      {{"-h", "--bogus", "-x"}, unknown + "--bogus \xAF"},  // the first; no help then
      {{"--h", "TUKLOG.51"}, "varelko : option ambigu\x89 \xAE --h \xAF"},
      {{"--html=oui", "TUKLOG.51"}, "varelko : l'option \xAE --html \xAF ne prend pas d'argument"},
      {{"--help=1"}, "varelko : l'option \xAE --help \xAF ne prend pas d'argument"},
      {{"TUKLOG.12", "--history"}, missing + "--history \xAF"},
      {{"--history", " ", "TUKLOG.12"}, missing + "--history \xAF"},
      // The folder's name is never taken from an option that follows.
      {{"--history", "--html", "TUKLOG.51"}, missing + "--history \xAF"},
      {{"--year", "--help"}, missing + "--year \xAF"},
      {{"--year", "1979", "TUKLOG.51"}, "varelko : ann\x82" "e incorrecte \xAE 1979 \xAF"},
      {{"--year=deux", "--history", "h", "TUKLOG.51"}, "varelko : ann\x82" "e incorrecte \xAE deux \xAF"},
  };
  for (const char* locale : {"LANG=C", "LANG=C.UTF-8"}) {
    const bool utf8 = std::string(locale) == "LANG=C.UTF-8";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.message);
      TempDir dir;
      dir.write("TUKLOG.51", log_3_ports);
      ProgramResult r = run_program(VARELKO_BIN, c.args, dir.path(), "", {locale});
      EXPECT_EQ(r.status, 64);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, in_locale(c.message + "\n" + usage_text, utf8));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"TUKLOG.51"});
    }
  }
}

// --history with no log name: a run that only rebuilds the archive reads nothing else
// (no LOGTUK.CNF here) and ends well.
TEST(CommandLine, HistoryWithoutALogName) {
  TempDir dir;
  ProgramResult r = varelko(dir, {"--history", "archive"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // A year is for a log's days: without one it changes nothing.
  r = varelko(dir, {"--year", "2025", "--history", "archive"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, HelpAndVersion) {
  TempDir dir;  // no LOGTUK.CNF: nothing is read
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, {"--help"}, {"/?"}, {"--html", "--help"}, {"TUKLOG.12", "-h"}, {"--version", "/?"}}) {
    ProgramResult r = varelko(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage_text);
  }
  ProgramResult v = varelko(dir, {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "VARELKO 2.06\n");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(CommandLine, HelpOnATerminalShowsItsGlyphs) {
  TempDir dir;
  // UTF-8: each accent as its letter; any other terminal: "?" in its place.
  const std::string utf8 = usage_in(true);
  const std::string ascii = usage_in(false);
  ProgramResult r = testing_support::run_in_pty(VARELKO_BIN, {"--help"}, dir.path(), {80, 25, {"LANG=fr_FR.UTF-8"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, utf8);
  r = testing_support::run_in_pty(VARELKO_BIN, {"--help"}, dir.path(), {80, 25, {"LANG=C"}});
  EXPECT_EQ(r.out, ascii);
}

}  // namespace

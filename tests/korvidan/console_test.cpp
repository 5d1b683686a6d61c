// The dialogue as the operator sees it, and how bytes reach a pipe, a UTF-8 terminal and another terminal.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "console.h"
#include "kv_test_util.h"
#include "test_support.h"

namespace {

// A small run as the operator sees it on a pipe, every byte written out here from the
// dialogue's texts (code page 437: 0x82 e acute, 0x8A e grave): a record kept, its
// duplicate in another case, a call sign that is not one, a record never used; the
// answer o, the file created.
TEST(Dialogue, ASmallRunAnsweredYes) {
  testing_support::TempDir dir;
  constexpr std::int32_t now = 1700000000;
  dir.write("INF.SYS", kvtest::sound_record("q1abc", now, 0) + kvtest::sound_record("Q1ABC", now, 1) +
                           kvtest::sound_record("q1ab-2", now, 2) + kvtest::sound_record("f6xyz", 0, 3));
  const auto r = kvtest::run_in_process(dir.path(), "o\n", now);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "KORVIDAN V 1.2\n"
            "\n"
            "Ins\x8A" "re <Q1ABC>\n"
            "rej\x8A" "te <Q1ABC> : deja insere\n"
            "rej\x8A" "te <Q1AB-2> : Indicatif incorrect\n"
            "rej\x8A" "te <f6xyz> : Indicatif inusit\x82\n"
            "Creation INF.NEW (o/n) : \n"
            "\r1 indicatifs ins\x82r\x82s\n"
            "3 indicatifs rejet\x82s\n"
            "\n"
            "Fichier INF.NEW cr\x82\x82\n"
            "\n"
            "\n"
            "Reboot du serveur obligatoire si modification de INF.SYS !!\n"
            "-----------------------------------------------------------\n"
            "\n");
}

// The usage text, whole, as -h shows it: correct French, its accents as code page 437
// bytes (0x82 e acute, 0x85 a grave, 0x8A e grave).
TEST(Dialogue, HelpShowsTheWholeUsageText) {
  testing_support::TempDir dir;
  const auto r = kvtest::run_in_process(dir.path(), "", 0, {"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Usage : KORVIDAN [--check]\n"
            "  Lit le fichier des utilisateurs INF.SYS du r\x82pertoire courant, rejette les\n"
            "  indicatifs incorrects, en double ou inutilis\x82s depuis plus de 180 jours et,\n"
            "  si l'on r\x82pond o \x85 la question, \x82" "crit les autres, dans l'ordre des\n"
            "  indicatifs, dans INF.NEW, avec les droits d'acc\x8As de INF.SYS.\n"
            "  INF.SYS n'est jamais modifi\x82.\n"
            "  --check         v\x82rifie seulement : ne demande rien, n'\x82" "crit pas INF.NEW ;\n"
            "                  code de sortie 3 si un enregistrement serait rejet\x82\n"
            "  -h, --help, /?  cette aide\n"
            "  --version       la version du programme\n");
}

std::string through(kv::Output mode, std::string_view own, std::string_view data) {
  std::FILE* f = std::tmpfile();
  {
    kv::Console c(fileno(f), mode);
    c.text(own);
    c.data(data);
  }
  std::string s = kvtest::read_fd(fileno(f));
  std::fclose(f);
  return s;
}

TEST(Console, PipeGetsTheBytesUnchanged) {
  EXPECT_EQ(through(kv::Output::bytes, "rej\x8Ate <", std::string("a\r\n\x1B\0\xFF", 6)),
            std::string("rej\x8Ate <a\r\n\x1B\0\xFF", 14));
}

TEST(Console, Utf8TerminalGetsGlyphsAndOnlyTheProgramsOwnControls) {
  EXPECT_EQ(through(kv::Output::utf8, "Ins\x8Are\r\n", "\r\n\x1B[2J\x07"),
            "Ins\xC3\xA8re\r\n"
            "\xE2\x99\xAA\xE2\x97\x99\xE2\x86\x90[2J\xE2\x80\xA2");
}

TEST(Console, OtherTerminalGetsAsciiAndQuestionMarks) {
  EXPECT_EQ(through(kv::Output::ascii, "inusit\x82\n", "Q1\x1B\x82\x7F~"), "inusit?\nQ1???~");
}

struct Glyph {
  unsigned char byte;
  const char* utf8;
};

TEST(Console, GlyphTableSamples) {
  const Glyph samples[] = {
      {0x00, " "},           {0x01, "\xE2\x98\xBA"}, {0x07, "\xE2\x80\xA2"},
      {0x0A, "\xE2\x97\x99"}, {0x0D, "\xE2\x99\xAA"}, {0x14, "\xC2\xB6"},
      {0x1B, "\xE2\x86\x90"}, {0x1F, "\xE2\x96\xBC"}, {0x41, "A"},
      {0x7F, "\xE2\x8C\x82"}, {0x80, "\xC3\x87"},    {0x82, "\xC3\xA9"},
      {0x8A, "\xC3\xA8"},    {0x88, "\xC3\xAA"},    {0x9B, "\xC2\xA2"},
      {0xB0, "\xE2\x96\x91"}, {0xC9, "\xE2\x95\x94"}, {0xDB, "\xE2\x96\x88"},
      {0xE1, "\xC3\x9F"},    {0xE3, "\xCF\x80"},    {0xFE, "\xE2\x96\xA0"},
      {0xFF, " "},
  };
  for (const Glyph& g : samples) {
    const std::string one(1, static_cast<char>(g.byte));
    EXPECT_EQ(through(kv::Output::utf8, "", one), g.utf8) << int{g.byte};
  }
}

TEST(Console, NumbersInPlainDecimal) {
  std::FILE* f = std::tmpfile();
  {
    kv::Console c(fileno(f), kv::Output::bytes);
    for (long v : {0L, 7L, -32768L, 2147483647L, -2147483648L}) {
      c.number(v);
      c.text(" ");
    }
  }
  EXPECT_EQ(kvtest::read_fd(fileno(f)), "0 7 -32768 2147483647 -2147483648 ");
  std::fclose(f);
}

}  // namespace

// Tests of text art: styles and their escapes, styled-string parsing,
// canvases and themes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "diagnostics/pretty_print.h"
#include "diagnostics/text-art/canvas.h"
#include "diagnostics/text-art/style.h"
#include "diagnostics/text-art/styled_string.h"
#include "diagnostics/text-art/theme.h"
#include "tests/support/scratch_dir.h"

using namespace text_art;

namespace {

// Short names for the colour type and its named colours, used by the style and parsing tests
// below.
typedef style::color color;
typedef style::color::named_color named;

// Prints canvas C through a fresh pretty_printer and returns the formatted text. COLOUR decides
// whether style escapes are emitted, and URLS decides which terminator link escapes use, if any.
// PREFIX, when given, goes in front of each row, as the "> " case in the canvas tests shows.
std::string print_canvas(const canvas &c, bool colour, url_escape_format urls,
                         const char *prefix = nullptr) {
  pretty_printer pp;
  pp.show_color = colour;
  pp.url_format = urls;
  c.print_to_pp(&pp, prefix);
  return pp_formatted_text(&pp);
}

// The text of a string as one canvas row, printed with colour and links.
std::string reprint(const style_manager &sm, const styled_string &s) {
  // The row is exactly as wide as the string's canvas width, so wide characters get both of their
  // cells and nothing pads the row; print_canvas then adds the row's newline.
  canvas c({s.calc_canvas_width(), 1}, sm);
  c.paint_text({0, 0}, s);
  return print_canvas(c, true, URL_FORMAT_ST);
}

// Lists the code points of S in lower-case hex, separated by single spaces, e.g. "41 42" for "AB".
// A character carrying combining marks is listed by its base code only.
std::string code_points(const styled_string &s) {
  std::string out;
  for (const styled_unichar &ch : s) {
    char buf[16];
    // The first entry gets no leading space, so spaces fall only between entries.
    snprintf(buf, sizeof buf, out.empty() ? "%x" : " %x", ch.get_code());
    out += buf;
  }
  return out;
}

// ---- Styles ----

TEST(StyleManagerTest, PlainStyleIsZeroAndStylesAreShared) {
  style_manager sm;
  // The default style maps to id 0. The first new style gets 1, and asking again for an equal
  // style returns the id it already has instead of adding an entry.
  EXPECT_EQ(sm.get_or_create_id(style()), 0u);
  style bold;
  bold.m_bold = true;
  style_id_t id = sm.get_or_create_id(bold);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(sm.get_or_create_id(bold), id);
  EXPECT_EQ(sm.get_num_styles(), 2u);
}

TEST(StyleManagerTest, StyleBeyondTheTableFallsBackToPlain) {
  style_manager sm;
  // Ids 1 through 126 go to distinct 8-bit foreground colours, which with the plain style makes
  // 127 entries. The next new style then gets id 0, the plain style, and the count stays at 127.
  for (unsigned i = 1; i < 127; i++) {
    style s;
    s.m_fg_color = color(static_cast<uint8_t>(i));
    EXPECT_EQ(sm.get_or_create_id(s), i);
  }
  style extra;
  extra.m_bg_color = color(1, 2, 3);
  EXPECT_EQ(sm.get_or_create_id(extra), 0u);
  EXPECT_EQ(sm.get_num_styles(), 127u);
  // Known styles are still found.
  style known;
  known.m_fg_color = color(static_cast<uint8_t>(126));
  EXPECT_EQ(sm.get_or_create_id(known), 126u);
}

TEST(StyleTest, ColorsOfDifferentKindsDiffer) {
  // Colours compare by kind as well as value: a named colour differs from an 8-bit one with the
  // same number, and the bright flag separates two named colours.
  EXPECT_NE(color(named::BLACK), color(static_cast<uint8_t>(0)));
  EXPECT_NE(color(named::RED), color(named::RED, true));
  EXPECT_EQ(color(1, 2, 3), color(1, 2, 3));
  EXPECT_NE(color(1, 2, 3), color(1, 2, 4));
}

TEST(StyleTest, PrintChanges) {
  style plain, bold_red, red, blue, bg8, url;
  bold_red.m_bold = true;
  bold_red.m_fg_color = color(named::RED);
  red.m_fg_color = color(named::RED);
  blue.m_fg_color = color(named::BLUE);
  bg8.m_bg_color = color(static_cast<uint8_t>(200));
  url.set_style_url("http://x");
  // Each case gives the style before, the style after, the printer's colour and link settings, and
  // the exact bytes expected. Leaving bold resets with "00", while leaving a plain colour uses a
  // bare reset. A colour change alone emits only the new colour. With colour off, no SGR is
  // written, but links still are when a link format is set. URL_FORMAT_NONE drops links even with
  // colour on.
  struct {
    const style &from, &to;
    bool colour;
    url_escape_format urls;
    const char *escapes;
  } cases[] = {
      {plain, bold_red, true, URL_FORMAT_NONE, "\033[00;01;31m\033[K"},
      {bold_red, plain, true, URL_FORMAT_NONE, "\033[00m\033[K"},
      {red, plain, true, URL_FORMAT_NONE, "\033[m\033[K"},
      {red, blue, true, URL_FORMAT_NONE, "\033[34m\033[K"},
      // A colour returning to the default is not reset on its own.
      {red, bg8, true, URL_FORMAT_NONE, "\033[48;5;200m\033[K"},
      {red, blue, false, URL_FORMAT_ST, ""},
      {plain, url, true, URL_FORMAT_ST, "\033]8;;http://x\033\\"},
      {plain, url, false, URL_FORMAT_BEL, "\033]8;;http://x\a"},
      {plain, url, true, URL_FORMAT_NONE, ""},
      {url, plain, true, URL_FORMAT_BEL, "\033]8;;\a"},
  };
  for (auto &c : cases) {
    pretty_printer pp;
    pp.show_color = c.colour;
    pp.url_format = c.urls;
    style::print_changes(&pp, c.from, c.to);
    EXPECT_EQ(pp_formatted_text(&pp), std::string(c.escapes));
  }
}

TEST(StyleTest, StyleOfColorCapability) {
  // An unknown capability name yields the default style rather than an error.
  style error = get_style_from_color_cap_name("error");
  EXPECT_TRUE(error.m_bold);
  EXPECT_EQ(error.m_fg_color, color(named::RED));
  style insert = get_style_from_color_cap_name("fixit-insert");
  EXPECT_FALSE(insert.m_bold);
  EXPECT_EQ(insert.m_fg_color, color(named::GREEN));
  EXPECT_EQ(get_style_from_color_cap_name("no-such-capability"), style());
}

// ---- Parsing styled strings ----

TEST(StyledStringTest, SgrSetsStyleOfFollowingText) {
  style_manager sm;
  // The escapes give X its style and leave no character of their own. On reprint the style is
  // written in the full "00;01;31" form, and the reset after X is "00" because bold was on.
  styled_string s(sm, "\033[01;31mX\033[m");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].get_code(), cppchar_t('X'));
  const style &st = sm.get_style(s[0].get_style_id());
  EXPECT_TRUE(st.m_bold);
  EXPECT_EQ(st.m_fg_color, color(named::RED));
  EXPECT_EQ(reprint(sm, s), "\033[00;01;31m\033[KX\033[00m\033[K\n");
}

TEST(StyledStringTest, SgrParameters) {
  // Each text sets a style through one or two escape sequences before a single Z. The lambda
  // builds, in place, the style Z must end up with.
  struct {
    const char *text;
    style want;
  } cases[] = {
      {"\033[1;;4mZ",
       [] {
         style s;
         s.m_bold = s.m_underscore = true;
         return s;
       }()},
      {"\033[5;95;107mZ",
       [] {
         style s;
         s.m_blink = true;
         s.m_fg_color = color(named::MAGENTA, true);
         s.m_bg_color = color(named::WHITE, true);
         return s;
       }()},
      {"\033[30;47mZ",
       [] {
         style s;
         s.m_fg_color = color(named::BLACK);
         s.m_bg_color = color(named::WHITE);
         return s;
       }()},
      {"\033[38;5;300mZ",
       [] {
         style s;
         // 300 does not fit in 8 bits, and the expected index 44 is 300 - 256, so the parameter
         // wraps rather than clamps.
         s.m_fg_color = color(uint8_t(44));
         return s;
       }()},
      {"\033[48;2;1;2;3mZ",
       [] {
         style s;
         s.m_bg_color = color(1, 2, 3);
         return s;
       }()},
      // The selector after 38 is unknown: both are skipped, 31 still counts.
      {"\033[38;7;31mZ",
       [] {
         style s;
         s.m_fg_color = color(named::RED);
         return s;
       }()},
      // Numbers run out: the rest is ignored, earlier changes stay.
      {"\033[1;38;5mZ",
       [] {
         style s;
         s.m_bold = true;
         return s;
       }()},
      {"\033[1;48;2;1;2mZ",
       [] {
         style s;
         s.m_bold = true;
         return s;
       }()},
      {"\033[1;0mZ", style()},
      {"\033[1m\033[mZ", style()},
      {"\033[1;99;2mZ",
       [] {
         style s;
         s.m_bold = true;
         return s;
       }()},
      // Only "m" sets a style.
      {"\033[1HZ", style()},
      {"\033[1 qZ", style()},
  };
  for (auto &c : cases) {
    style_manager sm;
    styled_string s(sm, c.text);
    // Skipping the leading ESC keeps the failure message printable.
    ASSERT_EQ(s.size(), 1u) << c.text + 1;
    EXPECT_EQ(s[0].get_code(), cppchar_t('Z'));
    EXPECT_TRUE(sm.get_style(s[0].get_style_id()) == c.want) << c.text + 1;
  }
}

TEST(StyledStringTest, EscapeFollowedByOtherCharacterStaysAfterEscape) {
  style_manager sm;
  // The ESC is dropped and x stays as text, yet the "[1m" after it is still read as an SGR
  // sequence, so Y comes out bold.
  styled_string s(sm, "\033x[1mY");
  EXPECT_EQ(code_points(s), "78 59");
  EXPECT_EQ(s[0].get_style_id(), 0u);
  EXPECT_TRUE(sm.get_style(s[1].get_style_id()).m_bold);
}

TEST(StyledStringTest, OscLinks) {
  style_manager sm;
  // Links may end in BEL or in ESC backslash. An empty URL ends the link, so C is back to style 0.
  // An OSC with another number ("2;title") is consumed without changing the style, so E keeps D's
  // link.
  styled_string s(sm, "\033]8;;http://a\aAB\033]8;;\aC\033]8;;u\033\\D\033]2;title\aE");
  EXPECT_EQ(code_points(s), "41 42 43 44 45");
  // The expected URL as code points; end() - 1 drops the literal's terminating NUL.
  std::vector<cppchar_t> a(std::begin("http://a"), std::end("http://a") - 1);
  EXPECT_EQ(sm.get_style(s[0].get_style_id()).m_url, a);
  EXPECT_EQ(s[1].get_style_id(), s[0].get_style_id());
  EXPECT_EQ(s[2].get_style_id(), 0u);
  EXPECT_EQ(sm.get_style(s[3].get_style_id()).m_url, std::vector<cppchar_t>{'u'});
  // Other OSC strings change nothing.
  EXPECT_EQ(s[4].get_style_id(), s[3].get_style_id());
}

TEST(StyledStringTest, CombiningEmojiAndUndecodableBytes) {
  style_manager sm;
  // e + U+0301; U+2615 + U+FE0F; a lone U+FE0F or combining mark at the
  // start; bytes that are not UTF-8 vanish.
  styled_string s(sm, "\xef\xb8\x8f\xcc\x81"
                      "e\xcc\x81\xe2\x98\x95\xef\xb8\x8f\xff\x80z");
  // The leading combining mark survives as a character of its own (301), while the leading
  // selector leaves nothing. The mark after e joins e instead of becoming a separate entry.
  EXPECT_EQ(code_points(s), "301 65 2615 7a");
  EXPECT_EQ(s[1].get_combining_chars(), std::vector<cppchar_t>{0x301});
  EXPECT_TRUE(s[2].emoji_variant_p());
  EXPECT_FALSE(s[0].emoji_variant_p());
  // Combining characters take no cells.
  EXPECT_EQ(s.calc_canvas_width(), 4);
}

TEST(StyledStringTest, PrintingParsedTextGivesSameBytes) {
  // Each text is already in the form the printer emits. Parsing then reprinting must return the
  // same bytes plus print_canvas's newline, so parser and printer agree on "00" resets, bare
  // resets, 8-bit and 24-bit colours, bright colours and ST-terminated links.
  const char *texts[] = {
      "\033[00;01;31m\033[KX\033[00m\033[K",
      "a\033[31m\033[Kb\033[34m\033[Kc\033[m\033[K",
      "\033[38;5;200m\033[K\xe4\xb8\x80\033[38;5;200;48;2;1;2;3m\033[Kz\033[m\033[K",
      "\033[00;04;05;92;103m\033[Kq\033[00m\033[K",
      "go \033]8;;http://x\033\\link\033]8;;\033\\ now",
      "\033[00;01m\033[K\033]8;;u\033\\b\033[00m\033[K\033]8;;\033\\",
      "\xe2\x98\x95\xef\xb8\x8f and \xf0\x9f\x98\x80",
  };
  for (const char *text : texts) {
    style_manager sm;
    styled_string s(sm, text);
    EXPECT_EQ(reprint(sm, s), std::string(text) + "\n");
  }
}

TEST(StyledStringTest, SetUrlAppendAndFormat) {
  style_manager sm;
  // set_url adds the link to every character and keeps each one's other attributes: a stays bold
  // and b stays plain, both now linked.
  styled_string s(sm, "\033[1ma\033[mb");
  s.set_url(sm, "http://u");
  EXPECT_TRUE(sm.get_style(s[0].get_style_id()).m_bold);
  EXPECT_FALSE(sm.get_style(s[1].get_style_id()).m_bold);
  EXPECT_FALSE(sm.get_style(s[1].get_style_id()).m_url.empty());

  // %qs wraps its argument in quotes (27 on each side), giving seven characters in all. Index 5 is
  // the q between them.
  styled_string f = styled_string::from_fmt(sm, nullptr, "%s-%d %qs", "n", 5, "q");
  EXPECT_EQ(code_points(f), "6e 2d 35 20 27 71 27");
  EXPECT_EQ(f[0].get_style_id(), 0u);
  // Quoted text takes the quote colour (bold).
  EXPECT_TRUE(sm.get_style(f[5].get_style_id()).m_bold);

  // The width is a and b at one cell each plus two cells for the emoji-variant character: 1 + 1 +
  // 2 = 4.
  s.append(styled_string(0x2615, true));
  EXPECT_EQ(code_points(s), "61 62 2615");
  EXPECT_TRUE(s[2].emoji_variant_p());
  EXPECT_EQ(s.calc_canvas_width(), 4);
}

// ---- Canvas ----

TEST(CanvasTest, RowsPrintWithoutTrailingBlanks) {
  style_manager sm;
  style bg;
  bg.m_bg_color = color(named::BLUE);
  style_id_t blue = sm.get_or_create_id(bg);
  // A 6 by 3 canvas. get_final_x_in_row gives the last column holding content, or -1 for an empty
  // row. Row 0 ends at x=2 because "ab" starts at 1, and row 2 ends at the styled blank at x=4.
  canvas c({6, 3}, sm);
  c.paint_text({1, 0}, styled_string(sm, "ab"));
  // A styled blank is content.
  c.paint({4, 2}, styled_unichar(' ', false, blue));
  EXPECT_EQ(c.get_final_x_in_row(0), 2);
  EXPECT_EQ(c.get_final_x_in_row(1), -1);
  EXPECT_EQ(c.get_final_x_in_row(2), 4);
  // Without colour the styled blank is a trailing blank like any other.
  EXPECT_EQ(print_canvas(c, false, URL_FORMAT_NONE, "> "), ">  ab\n> \n> \n");
  // With colour, row 2 prints four blanks, the blue background escape, the blank, and a reset. Row
  // 1 prints only its newline.
  EXPECT_EQ(print_canvas(c, true, URL_FORMAT_NONE),
            " ab\n\n    \033[44m\033[K \033[m\033[K\n");
}

TEST(CanvasTest, WideCharacterCoversTheNextCell) {
  style_manager sm;
  // The wide character takes cells 0 and 1, with cell 1 reading back as a blank, so z lands in
  // cell 2.
  canvas c({4, 1}, sm);
  styled_string s(sm, "\xe4\xb8\x80z");
  c.paint_text({0, 0}, s);
  EXPECT_EQ(c.get({0, 0}).get_code(), 0x4e00u);
  EXPECT_EQ(c.get({1, 0}).get_code(), cppchar_t(' '));
  EXPECT_EQ(c.get({2, 0}).get_code(), cppchar_t('z'));
  // Whatever lies under the second half is not printed.
  c.paint({1, 0}, styled_unichar('!'));
  // The '!' under the wide character's second half is not printed, and the unpainted cell 3 is
  // dropped as a trailing blank.
  EXPECT_EQ(print_canvas(c, false, URL_FORMAT_NONE), "\xe4\xb8\x80z\n");
}

TEST(CanvasTest, FillAndDebugFill) {
  style_manager sm;
  canvas c({3, 2}, sm);
  // debug_fill puts '*' in every cell, as column 0 of the output shows. fill then overwrites the 2
  // by 2 rectangle that starts at (1, 0) with '.'.
  c.debug_fill();
  c.fill({{1, 0}, {2, 2}}, styled_unichar('.'));
  EXPECT_EQ(print_canvas(c, false, URL_FORMAT_NONE), "*..\n*..\n");
}

TEST(CanvasDeathTest, PaintingOutsideIsAnInternalError) {
  style_manager sm;
  canvas c({2, 2}, sm);
  // Each call must abort in a forked child with an internal compiler error. x=2 is one past the
  // 2-wide canvas, y=-1 is negative, and style id 128 is rejected when the character is built.
  EXPECT_EXIT(c.paint({2, 0}, styled_unichar('x')), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
  EXPECT_EXIT(c.paint({0, -1}, styled_unichar('x')), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
  EXPECT_EXIT(styled_unichar('x', false, 128), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
}

// ---- Themes ----

TEST(ThemeTest, AsciiLineArt) {
  // The first two flags act as vertical and the last two as horizontal. The ASCII theme gives '|'
  // for vertical only, '-' for horizontal only, '+' when both kinds are set, and a blank for none.
  ascii_theme t;
  struct {
    directions d;
    char want;
  } cases[] = {
      {{false, false, false, false}, ' '}, {{true, false, false, false}, '|'},
      {{true, true, false, false}, '|'},   {{false, false, true, false}, '-'},
      {{false, false, true, true}, '-'},   {{true, false, true, false}, '+'},
      {{true, true, true, true}, '+'},
  };
  for (auto &c : cases)
    EXPECT_EQ(t.get_line_art(c.d).get_code(), cppchar_t(c.want));
  EXPECT_FALSE(t.unicode_p());
  EXPECT_FALSE(t.emojis_p());
  EXPECT_TRUE(unicode_theme().unicode_p());
  EXPECT_FALSE(unicode_theme().emojis_p());
  EXPECT_TRUE(emoji_theme().emojis_p());
}

TEST(ThemeTest, YArrows) {
  style_manager sm;
  ascii_theme t;
  canvas c({2, 4}, sm);
  // An up arrow in column 0 over rows 0 to 2 and a down arrow in column 1 over rows 1 to 3. The
  // head sits at the arrow's far end (^ on row 0, v on row 3), and tails fill the rows between,
  // which gives the four printed rows.
  t.paint_y_arrow(c, 0, {0, 3}, theme::y_arrow_dir::UP, 0);
  t.paint_y_arrow(c, 1, {1, 4}, theme::y_arrow_dir::DOWN, 0);
  EXPECT_EQ(print_canvas(c, false, URL_FORMAT_NONE), "^\n||\n||\n v\n");
  unicode_theme u;
  canvas one({1, 1}, sm);
  // A one-row arrow is only its head, and the Unicode theme's down head is the plain letter v.
  u.paint_y_arrow(one, 0, {0, 1}, theme::y_arrow_dir::DOWN, 0);
  EXPECT_EQ(one.get({0, 0}).get_code(), cppchar_t('v'));
}

// The Unicode name of a light box-drawing character joining D.
std::string box_drawing_name(directions d) {
  // Both vertical flags give VERTICAL, and one gives UP or DOWN; the horizontal part is built the
  // same way. Up, left and right give "BOX DRAWINGS LIGHT UP AND HORIZONTAL", and no flags give
  // "SPACE".
  bool horizontal = d.left && d.right;
  std::string v = d.up && d.down ? "VERTICAL" : d.up ? "UP" : d.down ? "DOWN" : "";
  std::string h = horizontal ? "HORIZONTAL" : d.left ? "LEFT" : d.right ? "RIGHT" : "";
  if (v.empty() && h.empty())
    return "SPACE";
  std::string name = "BOX DRAWINGS LIGHT ";
  if (v.empty() || h.empty())
    return name + v + h;
  return name + v + " AND " + h;
}

TEST(ThemeTest, CharactersMatchTheirUnicodeNames) {
  // Skips when the interpreter in TOLVAR_PYTHON3 cannot run an empty program, since the names are
  // checked with its unicodedata module.
  if (system(TOLVAR_PYTHON3 " -c '' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not available";
  std::string lines;
  char buf[128];
  // All 16 combinations of the four flags, bit 8 setting the first and bit 1 the last. Each one
  // adds a "hex;expected name" line and checks that the theme's line art is the same character.
  for (int i = 0; i < 16; i++) {
    directions d = {(i & 8) != 0, (i & 4) != 0, (i & 2) != 0, (i & 1) != 0};
    snprintf(buf, sizeof buf, "%x;%s\n", get_box_drawing_char(d),
             box_drawing_name(d).c_str());
    lines += buf;
    EXPECT_EQ(unicode_theme().get_line_art(d).get_code(), get_box_drawing_char(d));
  }
  typedef theme::cell_kind k;
  struct {
    k kind;
    const char *name;
  } cells[] = {
      {k::RULER_LEFT_EDGE, "BOX DRAWINGS LIGHT VERTICAL AND RIGHT"},
      {k::RULER_INSIDE, "BOX DRAWINGS LIGHT HORIZONTAL"},
      {k::RULER_BORDER, "BOX DRAWINGS LIGHT VERTICAL AND HORIZONTAL"},
      {k::RULER_CONNECTOR_TO_LABEL_BELOW, "BOX DRAWINGS LIGHT DOWN AND HORIZONTAL"},
      {k::RULER_CONNECTOR_TO_LABEL_ABOVE, "BOX DRAWINGS LIGHT UP AND HORIZONTAL"},
      {k::RULER_VERTICAL_CONNECTOR, "BOX DRAWINGS LIGHT VERTICAL"},
      {k::RULER_RIGHT_EDGE, "BOX DRAWINGS LIGHT VERTICAL AND LEFT"},
      {k::TEXT_BORDER_HORIZONTAL, "BOX DRAWINGS LIGHT HORIZONTAL"},
      {k::TEXT_BORDER_VERTICAL, "BOX DRAWINGS LIGHT VERTICAL"},
      {k::TEXT_BORDER_TOP_LEFT, "BOX DRAWINGS LIGHT ARC DOWN AND RIGHT"},
      {k::TEXT_BORDER_TOP_RIGHT, "BOX DRAWINGS LIGHT ARC DOWN AND LEFT"},
      {k::TEXT_BORDER_BOTTOM_LEFT, "BOX DRAWINGS LIGHT ARC UP AND RIGHT"},
      {k::TEXT_BORDER_BOTTOM_RIGHT, "BOX DRAWINGS LIGHT ARC UP AND LEFT"},
      {k::Y_ARROW_UP_HEAD, "CIRCUMFLEX ACCENT"},
      {k::Y_ARROW_UP_TAIL, "BOX DRAWINGS LIGHT VERTICAL"},
      {k::Y_ARROW_DOWN_HEAD, "LATIN SMALL LETTER V"},
      {k::Y_ARROW_DOWN_TAIL, "BOX DRAWINGS LIGHT VERTICAL"},
  };
  for (auto &c : cells) {
    snprintf(buf, sizeof buf, "%x;%s\n", unicode_theme().get_cppchar(c.kind), c.name);
    lines += buf;
  }
  // mkstemp rewrites the XXXXXX inside name's buffer, so path, which points into that buffer,
  // names the created file.
  std::string name = scratch_parent() + "/text_art_names_XXXXXX";
  int fd = mkstemp(name.data());
  const char *path = name.c_str();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
  close(fd);
  // The script reads each "cp;name" line, looks up the code point's Unicode name, and prints every
  // mismatch. It exits 1 if there was any mismatch. The file path is appended as its argument.
  std::string cmd =
      std::string(TOLVAR_PYTHON3 " -c '\n"
                                 "import sys, unicodedata\n"
                                 "bad = 0\n"
                                 "for line in open(sys.argv[1]):\n"
                                 "    cp, name = line.rstrip(\"\\n\").split(\";\")\n"
                                 "    got = unicodedata.name(chr(int(cp, 16)))\n"
                                 "    if got != name:\n"
                                 "        print(cp, got, \"!=\", name); bad = 1\n"
                                 "sys.exit(bad)\n' ") +
      path;
  EXPECT_EQ(system(cmd.c_str()), 0);
  unlink(path);
}

TEST(ThemeTest, AsciiCharacters) {
  typedef theme::cell_kind k;
  // Position i holds the ASCII character expected for cell_kind value i. The loop reads the 17
  // characters and never reaches the terminator.
  const char want[] = "|~|++||-|++++^|v|";
  for (int i = 0; i <= 16; i++)
    EXPECT_EQ(ascii_theme().get_cppchar(static_cast<k>(i)), cppchar_t(want[i])) << i;
}

} // namespace

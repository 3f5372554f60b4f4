// The socket framing: requests survive encoding, and every malformed
// message is refused by the decoder rather than read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resident/res_proto.h"

namespace {

// The payload of a whole message (header checked).
std::vector<std::byte> payloadOf(const std::vector<std::byte>& message, std::uint16_t* op) {
  std::uint32_t length = 0;
  EXPECT_TRUE(resDecodeHeader(std::span(message).first(resHeaderSize), op, &length));
  // The stated length counts the payload alone, without the header. These checks are EXPECTs
  // because a failed ASSERT returns no value, which a function returning a vector cannot do.
  EXPECT_EQ(length, message.size() - resHeaderSize);
  return {message.begin() + resHeaderSize, message.end()};
}

// A valid pop-up request with text, environment and screen filled in. The refusal tests change one
// thing in it, so a refusal can be put down to that change.
ResRequest popUp() {
  ResRequest r;
  r.op = resOpPopUp;
  r.requestCode = 3;
  r.topicCode = -7;
  r.hasText = true;
  r.text = "look me up";
  r.file = "/home/u/docs/guide.tmb";
  r.task = "/tmp/tmux-0/default,41,2";
  r.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  ScreenImage s;
  s.rows = 2;
  s.cols = 3;
  // 2 rows of 3 columns need six cells. The cursor counts from zero, so row 1, column 2 is the
  // last place inside and row 2 is already outside.
  s.cells = {0x0741, 0x1F42, 0x0720, 0x0743, 0x0744, 0x4F45};
  s.cursorRow = 1;
  s.cursorCol = 2;
  r.screen = s;
  return r;
}

TEST(ResProto, RequestsAndAnswersComeBackAsSent) {
  const ResRequest sent = popUp();
  std::uint16_t op = 0;
  const std::vector<std::byte> payload = payloadOf(resEncodeRequest(sent), &op);
  ResRequest got;
  ASSERT_TRUE(resDecodeRequest(op, payload, got));
  EXPECT_EQ(got.op, resOpPopUp);
  EXPECT_EQ(got.requestCode, 3);
  EXPECT_EQ(got.topicCode, -7);
  EXPECT_TRUE(got.hasText);
  EXPECT_EQ(got.text, sent.text);
  EXPECT_EQ(got.file, sent.file);
  EXPECT_EQ(got.task, sent.task);
  EXPECT_EQ(got.env, sent.env);
  ASSERT_TRUE(got.screen.has_value());
  EXPECT_EQ(got.screen->cells, sent.screen->cells);
  EXPECT_EQ(got.screen->cursorRow, 1);
  EXPECT_EQ(got.screen->cursorCol, 2);

  // got was filled by the pop-up above; only the fields this request sets are compared.
  ResRequest api;
  api.op = resOpApi;
  api.function = 9;
  api.task = "/tmp/tmux-1/default,12,3";
  ASSERT_TRUE(resDecodeRequest(resOpApi, payloadOf(resEncodeRequest(api), &op), got));
  EXPECT_EQ(got.function, 9);
  EXPECT_EQ(got.task, "/tmp/tmux-1/default,12,3");

  // Binding the keys in a server names its socket, always in full.
  ResRequest bind;
  bind.op = resOpBind;
  bind.file = "/tmp/tmux-1/default";
  ASSERT_TRUE(resDecodeRequest(resOpBind, payloadOf(resEncodeRequest(bind), &op), got));
  EXPECT_EQ(op, resOpBind);
  EXPECT_EQ(got.file, "/tmp/tmux-1/default");
  // Empty, relative, and absolute with a line end: the encoder writes each of them, and it is the
  // decoder that refuses.
  for (const char* socket : {"", "tmux-1/default", "/tmp/a\nb"}) {
    bind.file = socket;
    EXPECT_FALSE(resDecodeRequest(resOpBind, payloadOf(resEncodeRequest(bind), &op), got)) << socket;
  }

  // The five values all differ, so two fields swapped on the way would show.
  ResAnswer a;
  a.result = 0x00F1;
  a.popupKey = 0x0823;
  a.lookupKey = 0x0426;
  a.swapKind = 'D';
  a.detail = "why";
  ResAnswer b;
  ASSERT_TRUE(resDecodeAnswer(payloadOf(resEncodeAnswer(a), &op), b));
  EXPECT_EQ(op, resOpAnswer);
  EXPECT_EQ(b.result, 0x00F1);
  EXPECT_EQ(b.popupKey, 0x0823);
  EXPECT_EQ(b.lookupKey, 0x0426);
  EXPECT_EQ(b.swapKind, 'D');
  EXPECT_EQ(b.detail, "why");
}

// The source has one entry for each cell, in the same order, with the cell's value repeated in it.
// The second entry is a double-width character, followed by an entry with no text but the same
// look; the fourth is a letter with a combining accent, two code points in one cell.
TEST(ResProto, TheScreensSourceComesBackAsSentAndIsChecked) {
  ResRequest sent = popUp();
  // s refers into sent, so filling its source changes the request that is encoded below.
  ScreenImage& s = *sent.screen;
  s.source = {{0x0741, "a", "", false, false},          {0x1F42, "\xE4\xB8\xAD", "38;2;1;2;3", true, false},
              {0x0720, "", "38;2;1;2;3", false, false}, {0x0743, "e\xCC\x81", "1;4", false, false},
              {0x0744, " ", "", false, true},           {0x4F45, " ", "", false, true}};
  std::uint16_t op = 0;
  ResRequest got;
  ASSERT_TRUE(resDecodeRequest(resOpPopUp, payloadOf(resEncodeRequest(sent), &op), got));
  ASSERT_TRUE(got.screen.has_value());
  ASSERT_EQ(got.screen->source.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(got.screen->source[i].cell, s.cells[i]) << i;
    EXPECT_EQ(got.screen->source[i].text, s.source[i].text) << i;
    EXPECT_EQ(got.screen->source[i].sgr, s.source[i].sgr) << i;
    EXPECT_EQ(got.screen->source[i].wide, s.source[i].wide) << i;
    EXPECT_EQ(got.screen->source[i].empty, s.source[i].empty) << i;
  }
  // A text or look that is not fit for a terminal makes the request
  // malformed.
  for (const char* bad : {"\x1b[2J", "\xC2\x9B"}) {
    // The first text starts with ESC. The second is U+009B in UTF-8, the single-character form of
    // ESC [, so a search for the ESC byte alone would let it through.
    ResRequest evil = sent;
    evil.screen->source[3].text = bad;
    EXPECT_FALSE(resDecodeRequest(resOpPopUp, payloadOf(resEncodeRequest(evil), &op), got)) << bad;
  }
  ResRequest evil = sent;
  // A look holds only the parameters of a sequence, such as 1;4. This one ends the sequence itself
  // with m and then starts another.
  evil.screen->source[1].sgr = "1m\x1b[2J";
  EXPECT_FALSE(resDecodeRequest(resOpPopUp, payloadOf(resEncodeRequest(evil), &op), got));
}

TEST(ResProto, HeadersOfAnotherKindOrTooLargeAreRefused) {
  std::vector<std::byte> good = resEncodeRequest(ResRequest{});
  std::uint16_t op = 0;
  std::uint32_t length = 0;
  ASSERT_TRUE(resDecodeHeader(std::span(good).first(resHeaderSize), &op, &length));
  // Each case overwrites one byte, at the given offset, in a fresh copy of a good header.
  const struct {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {
      {"magic", 0, 'X'},
      {"version", 4, 2},
      {"length over the limit", 11, 0x7F},
  };
  for (const auto& c : cases) {
    std::vector<std::byte> bad = good;
    bad[c.at] = std::byte{c.value};
    EXPECT_FALSE(resDecodeHeader(std::span(bad).first(resHeaderSize), &op, &length)) << c.name;
  }
  // One byte short of a header is refused although the bytes present are all good.
  EXPECT_FALSE(resDecodeHeader(std::span(good).first(resHeaderSize - 1), &op, &length));
}

TEST(ResProto, MalformedPayloadsAreRefused) {
  std::uint16_t op = 0;
  const std::vector<std::byte> whole = payloadOf(resEncodeRequest(popUp()), &op);
  ResRequest out;
  // Every cut of a valid pop-up request is malformed, and so is one byte
  // more.
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(resDecodeRequest(resOpPopUp, std::span(whole).first(n), out)) << n;
  std::vector<std::byte> longer = whole;
  longer.push_back(std::byte{0});
  EXPECT_FALSE(resDecodeRequest(resOpPopUp, longer, out));

  // Fields out of range, each in a request that is otherwise valid.
  const auto with = [](auto change) {
    // The change is made before encoding, so the payload is laid out as usual and only the changed
    // value is wrong.
    ResRequest r = popUp();
    change(r);
    std::uint16_t o = 0;
    return payloadOf(resEncodeRequest(r), &o);
  };
  // The NUL case gives its length, 3, because the literal would otherwise end at the NUL. The long
  // text is one character over resTextRoom. With rows at 0 the cells are cleared too, since 0 rows
  // of 3 hold none, which leaves the row count as the only fault.
  const struct {
    const char* name;
    std::vector<std::byte> payload;
  } cases[] = {
      {"request code 5", with([](ResRequest& r) { r.requestCode = 5; })},
      {"relative file name", with([](ResRequest& r) { r.file = "guide.tmb"; })},
      {"control character in a file name", with([](ResRequest& r) { r.file = "/a\nb"; })},
      {"NUL in a text", with([](ResRequest& r) { r.text = std::string("a\0b", 3); })},
      {"text longer than its room", with([](ResRequest& r) { r.text.assign(resTextRoom + 1, 'x'); })},
      {"an environment variable not taken", with([](ResRequest& r) { r.env = {{"LD_PRELOAD", "/x.so"}}; })},
      {"escape in a terminal name", with([](ResRequest& r) { r.env = {{"TERM", "x\x1b"}}; })},
      {"cursor outside the screen", with([](ResRequest& r) { r.screen->cursorRow = 2; })},
      {"screen without rows", with([](ResRequest& r) { r.screen->rows = 0; r.screen->cells.clear(); })},
  };
  for (const auto& c : cases) EXPECT_FALSE(resDecodeRequest(resOpPopUp, c.payload, out)) << c.name;

  // An operation that does not exist, and a check that carries a payload.
  EXPECT_FALSE(resDecodeRequest(77, {}, out));
  // A check must come with an empty payload: a single byte is refused, none is accepted.
  const std::byte one[1] = {std::byte{1}};
  EXPECT_FALSE(resDecodeRequest(resOpCheck, one, out));
  EXPECT_TRUE(resDecodeRequest(resOpCheck, {}, out));
}

}  // namespace

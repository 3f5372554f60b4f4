// PNG files in, planar run-length records out: the plane count follows the
// colours, colours map onto the 16-colour palette, rows are coded alone.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>

#include "picture.h"
#include "tb_testutil.h"

namespace {

// Writes an 8-bit RGB PNG from 0xRRGGBB pixels.
void writeRgb(const std::string& path, int w, int h, const std::vector<std::uint32_t>& px) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(3 * w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = px[y * w + x];
      row[3 * x] = (c >> 16) & 0xFF;
      row[3 * x + 1] = (c >> 8) & 0xFF;
      row[3 * x + 2] = c & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST(PngRead, TwoColoursGiveOnePlaneWithTheLighterAsOne) {
  tbtest::TempDir dir;
  writeRgb(dir.path("a.png"), 3, 1, {0x203040, 0xF0F0E0, 0x203040});
  tb::Pixels px;
  std::string why;
  ASSERT_TRUE(tb::pngRead(dir.path("a.png"), px, why)) << why;
  EXPECT_EQ(px.planes, 1);
  EXPECT_EQ(px.index, (std::vector<std::uint8_t>{0, 1, 0}));
}

TEST(PngRead, MoreColoursTakeTheNearestOfSixteen) {
  tbtest::TempDir dir;
  writeRgb(dir.path("c.png"), 4, 1, {0xFF5050, 0x0000B0, 0xFEFE50, 0x505050});
  tb::Pixels px;
  std::string why;
  ASSERT_TRUE(tb::pngRead(dir.path("c.png"), px, why)) << why;
  EXPECT_EQ(px.planes, 4);
  EXPECT_EQ(px.index, (std::vector<std::uint8_t>{12, 1, 14, 8}));
}

TEST(PngRead, PaletteImagesKeepTheirIndexes) {
  tbtest::TempDir dir;
  tb::Pixels in{4, 2, 4, {0, 5, 10, 15, 15, 10, 5, 0}};
  std::string why;
  ASSERT_TRUE(tb::pngWrite(dir.path("p.png"), in, why)) << why;
  tb::Pixels out;
  ASSERT_TRUE(tb::pngRead(dir.path("p.png"), out, why)) << why;
  EXPECT_EQ(out.planes, 4);
  EXPECT_EQ(out.width, 4);
  EXPECT_EQ(out.height, 2);
  EXPECT_EQ(out.index, in.index);
}

TEST(PngRead, RefusesWhatCannotBeShown) {
  tbtest::TempDir dir;
  std::string why;
  tb::Pixels px;
  writeRgb(dir.path("wide.png"), 641, 1, std::vector<std::uint32_t>(641, 0));
  EXPECT_FALSE(tb::pngRead(dir.path("wide.png"), px, why));
  EXPECT_NE(why.find("at most 640 x 480"), std::string::npos) << why;
  dir.write("broken.png", "\x89PNG\r\n\x1a\n garbage");
  EXPECT_FALSE(tb::pngRead(dir.path("broken.png"), px, why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

TEST(PictureCode, RowsAreRunLengthCodedOneByOne) {
  // 16 pixels wide, 2 rows, one plane: row 0 all set (FF FF), row 1 half.
  tb::Pixels px{16, 2, 1, std::vector<std::uint8_t>(32, 0)};
  for (int x = 0; x < 16; ++x) px.index[x] = 1;
  for (int x = 16; x < 24; ++x) px.index[x] = 1;
  tb::Placement where{{'B', 'R'}, 0, 0};
  std::vector<std::uint8_t> rec;
  std::string why;
  ASSERT_TRUE(tb::pictureEncode(px, where, rec, why)) << why;
  ASSERT_EQ(rec.size(), 16u + 2 + 3);
  EXPECT_EQ(rec[0], 'B');
  EXPECT_EQ(rec[1], 'R');
  EXPECT_EQ(rec[6] | rec[7] << 8, 16);   // width
  EXPECT_EQ(rec[10] | rec[11] << 8, 1);  // planes
  EXPECT_EQ(rec[12] | rec[13] << 8, 2);  // bytes per plane per row
  // Row 0: a run of two 0xFF; row 1: 0xFF as a run of one, then 0x00.
  EXPECT_EQ(std::vector<std::uint8_t>(rec.begin() + 16, rec.end()),
            (std::vector<std::uint8_t>{0xC2, 0xFF, 0xC1, 0xFF, 0x00}));
  tb::Pixels back;
  tb::Placement at;
  ASSERT_TRUE(tb::pictureDecode(rec, back, at, why)) << why;
  EXPECT_EQ(back.index, px.index);
  EXPECT_EQ(std::string(at.code, 2), "BR");
}

TEST(PictureCode, DecodingEdgeCases) {
  std::vector<std::uint8_t> row(5, 0xEE);
  const std::uint8_t five[] = {0xC5, 0x00};
  std::size_t pos = 0;
  tb::rleDecodeRow(five, 2, pos, row.data(), 5);
  EXPECT_EQ(row, std::vector<std::uint8_t>(5, 0));
  EXPECT_EQ(pos, 2u);
  // 0xC0 0x12 gives nothing; the row is then filled from the next bytes,
  // and what the data does not cover comes out as 0.
  const std::uint8_t empty[] = {0xC0, 0x12, 0x07};
  pos = 0;
  tb::rleDecodeRow(empty, 3, pos, row.data(), 3);
  EXPECT_EQ(row[0], 0x07);
  EXPECT_EQ(row[1], 0);
  EXPECT_EQ(row[2], 0);
  // A run never spills into the next row.
  const std::uint8_t runs[] = {0xC4, 0x09, 0x01};
  pos = 0;
  tb::rleDecodeRow(runs, 3, pos, row.data(), 2);
  EXPECT_EQ(pos, 2u);
  // Headers that cannot be decoded are refused, not read past.
  std::vector<std::uint8_t> bad(16, 0);
  bad[6] = 8;   // width 8
  bad[8] = 1;   // height 1
  bad[10] = 3;  // three planes
  bad[12] = 1;
  tb::Pixels px;
  tb::Placement at;
  std::string why;
  EXPECT_FALSE(tb::pictureDecode(bad, px, at, why));
  bad[10] = 1;
  bad[12] = 0;  // no bytes per row for 8 pixels
  EXPECT_FALSE(tb::pictureDecode(bad, px, at, why));
}

}  // namespace

// Draws Slidora's sample pictures 1.bmp to 15.bmp: numbered coloured squares, as 4-bit BMP files.
//   slidora_make_pictures FOLDER [SIZE]     (SIZE in pixels, 102 by default)
// Each file has a palette of its own: a background colour that turns round the colour wheel from
// tile to tile, a lighter and a darker edge, and the number in white over a dark shadow.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Digits of five by seven dots, one row to a string.
const std::array<std::array<const char*, 7>, 10> kDigits = {{
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
    {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
    {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
}};

enum Colour : std::uint8_t { kBackground, kLight, kDark, kWhite, kShadow, kColours };

struct Rgb {
  std::uint8_t r, g, b;
};

Rgb FromHue(double hue, double saturation, double value) {
  const double c = value * saturation;
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1)
    r = c, g = x;
  else if (h < 2)
    r = x, g = c;
  else if (h < 3)
    g = c, b = x;
  else if (h < 4)
    g = x, b = c;
  else if (h < 5)
    r = x, b = c;
  else
    r = c, b = x;
  const double m = value - c;
  auto byte = [m](double v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255)); };
  return {byte(r), byte(g), byte(b)};
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// A 4-bit BMP of the pixels (rows from the top), with the palette given.
std::vector<std::uint8_t> Bmp(const std::vector<std::vector<std::uint8_t>>& pixels, const std::vector<Rgb>& palette) {
  const int height = static_cast<int>(pixels.size());
  const int width = static_cast<int>(pixels[0].size());
  const int rowBytes = ((width + 1) / 2 + 3) / 4 * 4;
  const std::uint32_t paletteBytes = 16 * 4;
  const std::uint32_t offset = 14 + 40 + paletteBytes;
  const std::uint32_t imageBytes = rowBytes * height;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + imageBytes);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);  // rows from the bottom
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);  // no compression
  Put32(out, imageBytes);
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, 16);
  Put32(out, 0);
  for (int i = 0; i < 16; ++i) {
    const Rgb c = i < static_cast<int>(palette.size()) ? palette[i] : Rgb{0, 0, 0};
    out.insert(out.end(), {c.b, c.g, c.r, 0});
  }
  for (int y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int x = 0; x < width; ++x) row[x / 2] |= x % 2 ? pixels[y][x] : pixels[y][x] << 4;
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> Tile(int number, int size) {
  std::vector<std::vector<std::uint8_t>> pixels(size, std::vector<std::uint8_t>(size, kBackground));
  const int edge = std::max(2, size / 30);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (x < edge || y < edge) pixels[y][x] = kLight;
      if (x >= size - edge || y >= size - edge) pixels[y][x] = kDark;
    }
  }
  const std::string text = std::to_string(number);
  const int dot = std::max(1, size / 17);
  const int gap = dot;
  const int textWidth = static_cast<int>(text.size()) * 5 * dot + (static_cast<int>(text.size()) - 1) * gap;
  const int left = (size - textWidth) / 2;
  const int top = (size - 7 * dot) / 2;
  const int shadow = std::max(1, dot / 2);
  for (int pass = 0; pass < 2; ++pass) {  // the shadow first, then the digits over it
    const int shift = pass == 0 ? shadow : 0;
    const std::uint8_t colour = pass == 0 ? kShadow : kWhite;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = kDigits[text[i] - '0'];
      const int glyphLeft = left + static_cast<int>(i) * (5 * dot + gap) + shift;
      for (int gy = 0; gy < 7; ++gy) {
        for (int gx = 0; gx < 5; ++gx) {
          if (glyph[gy][gx] != '#') continue;
          for (int y = 0; y < dot; ++y) {
            for (int x = 0; x < dot; ++x) pixels[top + shift + gy * dot + y][glyphLeft + gx * dot + x] = colour;
          }
        }
      }
    }
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [SIZE]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int size = argc > 2 ? std::stoi(argv[2]) : 102;
  if (size < 24 || size > 1000) {
    std::fprintf(stderr, "%s: SIZE must be 24 to 1000 pixels\n", argv[0]);
    return 2;
  }
  for (int number = 1; number <= 15; ++number) {
    const double hue = (number - 1) * 360.0 / 15;
    const std::vector<Rgb> palette = {
        FromHue(hue, 0.55, 0.85),  // background
        FromHue(hue, 0.30, 0.97),  // light edge
        FromHue(hue, 0.70, 0.50),  // dark edge
        {255, 255, 255},           // the digits
        FromHue(hue, 0.80, 0.30),  // shadow
    };
    const std::vector<std::uint8_t> bytes = Bmp(Tile(number, size), palette);
    // Written whole under a temporary name first, so a failed run leaves the old picture.
    const std::string path = folder + "/" + std::to_string(number) + ".bmp";
    const std::string temporary = path + ".part";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file || std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::remove(temporary.c_str());
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}

// The resource compiler's image entries: an SVG or PNG symbol rendered at a picture's size over a
// background colour (librsvg and cairo), taken from a file or by name from an icon theme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZarresImage {
  int w = 0, h = 0;
  uint32_t background = 0;   // RRGGBBAA
  std::string source;        // the .svg or .png file (zarres_source_path)
  int side = 0;              // the symbol's square in pixels; 0: three quarters of the smaller side
  bool tinted = false;       // a one-colour (symbolic) icon drawn in `tint` instead of its own colour
  uint32_t tint = 0;         // RRGGBB
  int rotate = 0;            // degrees, clockwise
  int left = -1;             // the square's left edge; -1: centred
};

// The picture as RGBA words (red in the low byte), or an empty vector with a message in *error.
std::vector<uint32_t> zarres_render(const ZarresImage& img, std::string* error);

// The file of an entry's source: "icon:NAME" in the icon theme, else a path from the list's
// folder; "" when the theme has no such icon.
std::string zarres_source_path(const std::string& source, const std::string& list_dir);

// The icon's file in the theme (ZARRES_ICON_THEME, else Adwaita): its scalable SVG, else its
// largest PNG; "" when the theme has none of that name.
std::string zarres_icon_path(const std::string& name);

// A background a third of the way to white: the pressed or focused variant of a picture.
uint32_t zarres_lighter(uint32_t rgba);

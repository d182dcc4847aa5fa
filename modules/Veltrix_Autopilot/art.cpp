// Autopilot panel bitmaps. The face is a dark anodised strip with the two
// display windows and three buttons in its top row, eight buttons and the
// VERT. SPEED legend in its middle row, and the red-framed OFF button and
// the five knobs in its bottom row. The buttons' caps are on the face too,
// so that a dark panel shows blank caps; each light's two frames carry the
// cap with its label, grey when unlit and green when lit.
#include "art/art.h"

#include <cmath>
#include <string>

namespace {

constexpr int kWidth = 770;
constexpr int kHeight = 169;
constexpr int kCapWidth = 62;
constexpr int kCapHeight = 42;
constexpr int kLabelWidth = 63;  // the VERT. SPEED label

constexpr art::Rgb kFace{38, 40, 44};
constexpr art::Rgb kRecess{14, 15, 17};
constexpr art::Rgb kCap{50, 53, 58};
constexpr art::Rgb kWindow{16, 13, 16};  // dark, but not the transparent black
constexpr art::Rgb kUnlit{138, 140, 144};
constexpr art::Rgb kLit{40, 235, 60};
constexpr art::Rgb kEngraving{196, 198, 202};
constexpr art::Rgb kOffFrame{214, 24, 24};

struct Light {
  uint32_t id;
  int x, y;  // where the light's icon lies on the face
  const char* label;
};

// The buttons with their lights, as the gauge places them.
constexpr Light kLights[] = {
    {0x2400, 27, 8, "FD"},    {0x3200, 27, 57, "AP"},   {0x3900, 27, 113, "OFF"}, {0x3400, 121, 57, "NAV"},
    {0x2300, 196, 57, "HDG"}, {0x2800, 271, 8, "APR"},  {0x3300, 271, 57, "B/C"}, {0x3000, 346, 8, "LVL"},
    {0x3500, 346, 57, "Y/D"}, {0x1800, 421, 57, "IAS"}, {0x1500, 496, 57, "MCH"}, {0x2000, 571, 57, "ALT"},
};

constexpr int kVertSpeedX = 669;
constexpr int kVertSpeedY = 57;

// Knob centres: each knob's two click halves meet on its centre line.
constexpr struct { double x, y; } kKnobs[] = {{151, 132}, {225, 132}, {487, 132}, {601, 132}, {703, 132}};
constexpr double kKnobRadius = 24;

art::Font label_font() { return art::sans(13, true); }

// A button cap in a box the size of a light's icon, at (x, y).
void cap(cairo_t* cr, double x, double y) {
  art::set_colour(cr, kCap);
  art::rounded_rect_path(cr, x + 3, y + 3, kCapWidth - 6, kCapHeight - 6, 4);
  cairo_fill(cr);
  // Lit from above: a light upper edge, a dark lower edge.
  art::line(cr, x + 6, y + 3.5, x + kCapWidth - 6, y + 3.5, 1, art::mix(kCap, art::kWhite, 0.3));
  art::line(cr, x + 6, y + kCapHeight - 3.5, x + kCapWidth - 6, y + kCapHeight - 3.5, 1,
            art::mix(kCap, art::kNearBlack, 0.5));
}

void light_frame(cairo_t* cr, const char* label, art::Rgb colour) {
  cap(cr, 0, 0);
  art::legend(cr, 0, 0, kCapWidth, kCapHeight, label, label_font(), colour);
}

void vert_speed_legend(cairo_t* cr, double x, double y, art::Rgb colour) {
  art::legend(cr, x, y, kLabelWidth, kCapHeight, "VERT.\nSPEED", art::sans(11, true), colour);
}

// A display window with its small captions above the digit positions: the
// host stands the targets' digits a third of the way down their 42-row boxes
// at y 14, on rows 20 to 36, so the captions take the rows above them.
void display_window(cairo_t* cr, double x, double w,
                    std::initializer_list<std::pair<double, const char*>> captions) {
  constexpr double kTop = 5, kBottom = 47;
  art::set_colour(cr, art::mix(kFace, art::kNearBlack, 0.6));
  art::rounded_rect_path(cr, x - 3, kTop - 3, w + 6, kBottom - kTop + 6, 5);
  cairo_fill(cr);
  art::set_colour(cr, kWindow);
  art::rounded_rect_path(cr, x, kTop, w, kBottom - kTop, 3);
  cairo_fill(cr);
  for (const auto& [cx, caption] : captions) {
    art::text(cr, art::sans(8, true), art::mix(kUnlit, kWindow, 0.25), cx, kTop + 9, caption);
  }
}

void knob_face(cairo_t* cr, double cx, double cy) {
  art::fill_circle(cr, cx, cy, kKnobRadius + 4, kRecess);
  art::fill_circle(cr, cx, cy, kKnobRadius + 2, art::mix(kFace, art::kNearBlack, 0.3));
  art::knob(cr, cx, cy, kKnobRadius, -90.0, art::mix(art::kPanelLight, kFace, 0.3));
  // Decrease and increase marks below the knob's two halves.
  const art::Rgb mark = art::mix(kEngraving, kFace, 0.35);
  const double y = cy + kKnobRadius + 0.5;
  art::line(cr, cx - 25, y, cx - 19, y, 1.5, mark);
  art::line(cr, cx + 19, y, cx + 25, y, 1.5, mark);
  art::line(cr, cx + 22, y - 3, cx + 22, y + 3, 1.5, mark);
}

void panel_face(cairo_t* cr) {
  art::bevel_panel(cr, 0, 0, kWidth, kHeight, kFace);
  for (auto [x, y] : {std::pair{7.0, 7.0}, {7.0, 162.0}, {763.0, 162.0}, {763.0, 7.0}}) {
    art::screw(cr, x, y, 3);
  }

  display_window(cr, 95, 169, {{132, "CRS"}, {206, "HDG"}});
  display_window(cr, 421, 334, {{465, "IAS / MACH"}, {567, "ALT"}, {665, "VS"}});

  for (const Light& l : kLights) {
    art::set_colour(cr, kRecess);
    art::rounded_rect_path(cr, l.x + 1, l.y + 1, kCapWidth - 2, kCapHeight - 2, 5);
    cairo_fill(cr);
    cap(cr, l.x, l.y);
  }
  // The OFF button's red frame.
  art::set_colour(cr, kOffFrame);
  cairo_set_line_width(cr, 2);
  art::rounded_rect_path(cr, 22, 108, kCapWidth + 10, kCapHeight + 10, 6);
  cairo_stroke(cr);

  vert_speed_legend(cr, kVertSpeedX, kVertSpeedY, kEngraving);
  for (const auto& k : kKnobs) knob_face(cr, k.x, k.y);

  art::text_centred(cr, art::sans(12, true), art::mix(kEngraving, kFace, 0.3), 354, 128, "AUTOPILOT");
  art::line(cr, 290, 140.5, 418, 140.5, 1, art::mix(kEngraving, kFace, 0.6));
}

}  // namespace

void art::draw(Sheet& sheet) {
  panel_face(sheet.add(0x4800, kWidth, kHeight, 24));
  for (const Light& l : kLights) {
    light_frame(sheet.add(l.id, kCapWidth, kCapHeight), l.label, kUnlit);
    light_frame(sheet.add(l.id + 1, kCapWidth, kCapHeight), l.label, kLit);
  }
  vert_speed_legend(sheet.add(0x4300, kLabelWidth, kCapHeight), 0, 0, kUnlit);
  vert_speed_legend(sheet.add(0x4301, kLabelWidth, kCapHeight), 0, 0, kLit);
}

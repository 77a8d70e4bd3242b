/*
 * Draws each skin symbol as vector paths on a VectorPainter. DrawSymbol is the entry point: it
 * drops glyphs that are not symbols, then uses the glyph's body kind to decide where the symbol
 * sits and how large it is. It then hands off to ButtonSymbol, IconSymbol or PictureSymbol, or
 * draws a padlock badge itself. Those functions open a UnitBox, which saves the painter and maps a
 * square of pixels onto the unit square. The shape helpers then draw in 0..1 coordinates and
 * convert pixel stroke widths with Px(). Each UnitBox restores the painter when its scope ends, so
 * nested boxes unwind in reverse order.
 */
#include "app/res/skin_symbols.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/res/skin_surfaces.h"

namespace appres::skin {

namespace {

using platform::VectorPainter;
using G = SkinGlyph;

constexpr double kPi = std::numbers::pi;

// Draws in a unit square: (0, 0) is the top-left and (1, 1) the bottom-right
// corner of a box `side` pixels wide centred on (cx, cy). Px() turns pixels
// into units, for stroke widths that stay 1-2 pixels at every size.
class UnitBox {
public:
    // Saves the painter state, moves to the box's top-left corner and then scales by side. For cx
    // 50, cy 50 and side 20, unit (0, 0) lands on pixel (40, 40) and (1, 1) on pixel (60, 60).
    UnitBox(VectorPainter& vp, double cx, double cy, double side) : m_vp(vp), m_side(side) {
        vp.Save();
        vp.Translate(cx - side / 2, cy - side / 2);
        vp.Scale(side, side);
    }
    // Undoes the constructor's Save. A UnitBox must therefore go out of scope before any enclosing
    // Save/Restore pair is closed.
    ~UnitBox() { m_vp.Restore(); }
    // A copy would call Restore once more than Save was called, so copying is deleted.
    UnitBox(const UnitBox&) = delete;
    UnitBox& operator=(const UnitBox&) = delete;

    // Both axes are scaled by side, so dividing by side gives a width that strokes at the
    // requested number of pixels. For side 20, Px(1.5) is 0.075 units.
    double Px(double px) const { return px / m_side; }

private:
    VectorPainter& m_vp;
    double m_side;
};

// Only adds a separate sub-path. Callers add several segments this way and paint them all with one
// Stroke.
void Line(VectorPainter& vp, double x0, double y0, double x1, double y1) {
    vp.MoveTo(x0, y0);
    vp.LineTo(x1, y1);
}

// ---- Symbols in the unit square ----

void Cross(VectorPainter& vp, Argb ink, double sw) {
    // Both diagonals are inset 0.18 on every side and painted by a single Stroke.
    Line(vp, 0.18, 0.18, 0.82, 0.82);
    Line(vp, 0.82, 0.18, 0.18, 0.82);
    vp.Stroke(ink, sw);
}

// The y argument lets one helper draw both the low minimise bar (0.62) and the centred minus
// (0.5).
void Dash(VectorPainter& vp, Argb ink, double sw, double y) {
    Line(vp, 0.18, y, 0.82, y);
    vp.Stroke(ink, sw);
}

void PlusSign(VectorPainter& vp, Argb ink, double sw) {
    Line(vp, 0.18, 0.5, 0.82, 0.5);
    Line(vp, 0.5, 0.18, 0.5, 0.82);
    vp.Stroke(ink, sw);
}

// A gear of eight teeth around a hole (the hole runs the other way round, so
// the non-zero fill leaves it empty).
void Gear(VectorPainter& vp, Argb ink) {
    // Each tooth adds four points: root, tip, tip, root, spread around its centre angle a. The
    // root half-angle (0.3) is wider than the tip half-angle (0.2), so each tooth tapers. With
    // eight teeth spaced π/4 apart, neighbouring roots leave about 0.785 − 0.6 = 0.185 rad of
    // plain rim between them.
    constexpr int kTeeth = 8;
    constexpr double kOuter = 0.5;
    constexpr double kInner = 0.35;
    constexpr double kToothHalf = 0.2;  // radians at the tip
    constexpr double kBaseHalf = 0.3;   // radians at the root
    for (int k = 0; k < kTeeth; ++k) {
        const double a = 2 * kPi * k / kTeeth;
        const double points[4][2] = {{kInner, a - kBaseHalf},
                                     {kOuter, a - kToothHalf},
                                     {kOuter, a + kToothHalf},
                                     {kInner, a + kBaseHalf}};
        for (int i = 0; i < 4; ++i) {
            const double x = 0.5 + points[i][0] * std::cos(points[i][1]);
            const double y = 0.5 + points[i][0] * std::sin(points[i][1]);
            // Only the first point of the first tooth starts the path. All 32 points after it
            // continue one polygon, which ClosePath then joins back to the start.
            if (k == 0 && i == 0) {
                vp.MoveTo(x, y);
            } else {
                vp.LineTo(x, y);
            }
        }
    }
    vp.ClosePath();
    constexpr double kHole = 0.17;
    // The hole begins at its rightmost point, where the arc at angle 0 starts, so the pen is
    // already on the circle.
    vp.MoveTo(0.5 + kHole, 0.5);
    vp.ArcNegative(0.5, 0.5, kHole, 0, -2 * kPi);
    vp.ClosePath();
    // A single Fill paints the outline and the hole together; the winding rule decides what stays
    // empty.
    vp.Fill(ink);
}

void Chevron(VectorPainter& vp, Argb ink, double sw, bool down) {
    // Down puts the tip below the ends (0.66 against 0.36); up mirrors it (0.34 against 0.64).
    // Both chevrons are 0.30 tall.
    const double tip = down ? 0.66 : 0.34;
    const double ends = down ? 0.36 : 0.64;
    vp.MoveTo(0.22, ends);
    vp.LineTo(0.5, tip);
    vp.LineTo(0.78, ends);
    vp.Stroke(ink, sw);
}

void PlayTriangle(VectorPainter& vp, Argb ink) {
    // The base stands at x 0.3 and the tip at x 0.84, so the triangle's centroid lies at x 0.48,
    // near the middle of the box.
    vp.MoveTo(0.3, 0.18);
    vp.LineTo(0.3, 0.82);
    vp.LineTo(0.84, 0.5);
    vp.ClosePath();
    vp.Fill(ink);
}

void PauseBars(VectorPainter& vp, Argb ink) {
    // Each bar is 0.2 wide, leaving a 0.16 gap between x 0.42 and x 0.58. One Fill paints both
    // bars.
    vp.RoundedRect(0.22, 0.18, 0.2, 0.64, 0.04);
    vp.RoundedRect(0.58, 0.18, 0.2, 0.64, 0.04);
    vp.Fill(ink);
}

// Two arrows in opposite directions, one above the other.
void SwapArrows(VectorPainter& vp, Argb ink, double sw) {
    // The upper arrow points right with its head at (0.84, 0.32). The lower arrow points left with
    // its head at (0.16, 0.68). All the segments are stroked together.
    Line(vp, 0.14, 0.32, 0.84, 0.32);
    vp.MoveTo(0.66, 0.14);
    vp.LineTo(0.84, 0.32);
    vp.LineTo(0.66, 0.5);
    Line(vp, 0.86, 0.68, 0.16, 0.68);
    vp.MoveTo(0.34, 0.5);
    vp.LineTo(0.16, 0.68);
    vp.LineTo(0.34, 0.86);
    vp.Stroke(ink, sw);
}

// A padlock: the closed one has its shackle down in the body, the open one
// has it lifted with the left leg out of the body.
void Padlock(VectorPainter& vp, bool closed, Argb body, double sw) {
    // The legs stand at 0.5 ± 0.19, so the arc from π to 2π starts exactly where the left leg ends
    // and sweeps over the top. When closed, both legs reach y 0.48, below the body's top edge at
    // 0.44. When open, the left leg stops at 0.3, clear of the body, while the right leg still
    // reaches 0.48.
    if (closed) {
        vp.MoveTo(0.31, 0.48);
        vp.LineTo(0.31, 0.32);
        vp.Arc(0.5, 0.32, 0.19, kPi, 2 * kPi);
        vp.LineTo(0.69, 0.48);
    } else {
        vp.MoveTo(0.31, 0.3);
        vp.LineTo(0.31, 0.18);
        vp.Arc(0.5, 0.18, 0.19, kPi, 2 * kPi);
        vp.LineTo(0.69, 0.48);
    }
    vp.Stroke(body, sw);
    // The body is painted after the shackle, so it covers the shackle's lower ends. The keyhole is
    // a white dot with a 0.05-wide slot centred on x 0.5 below it.
    vp.RoundedRect(0.16, 0.44, 0.68, 0.5, 0.08);
    vp.Fill(body);
    vp.Circle(0.5, 0.64, 0.07);
    vp.Fill(kWhite);
    vp.Rectangle(0.475, 0.64, 0.05, 0.16);
    vp.Fill(kWhite);
}

// Three bars rising left to right; the first `lit` are in the accent.
void SignalBars(VectorPainter& vp, int lit) {
    for (int i = 0; i < 3; ++i) {
        // Heights are 0.34, 0.65 and 0.96, and every bar's bottom rests at y 0.96. The bars are
        // 0.24 wide with 0.08 gaps between them. A lit value of 0 leaves all three grey; 3 puts
        // all three in the accent.
        const double height = 0.34 + 0.31 * i;
        vp.RoundedRect(0.06 + 0.32 * i, 0.96 - height, 0.24, height, 0.05);
        vp.Fill(i < lit ? kAccent : kN300);
    }
}

void Key(VectorPainter& vp, Argb ink, double sw) {
    // The ring's right edge is at 0.3 + 0.17 = 0.47, where the shaft begins. Two teeth, 0.18 and
    // 0.14 long, hang below the shaft.
    vp.Circle(0.3, 0.5, 0.17);
    vp.Stroke(ink, sw);
    vp.MoveTo(0.47, 0.5);
    vp.LineTo(0.88, 0.5);
    Line(vp, 0.72, 0.5, 0.72, 0.68);
    Line(vp, 0.86, 0.5, 0.86, 0.64);
    vp.Stroke(ink, sw);
}

// A circular arrow turning clockwise, with its head at the end.
void Refresh(VectorPainter& vp, Argb ink, double sw) {
    // With y pointing down, a rising angle turns clockwise on screen. The arc runs from just right
    // of the top round to the left side. It sweeps 2π − 1.15 rad and leaves a 1.15-rad gap near
    // the top.
    constexpr double kR = 0.32;
    const double from = -kPi / 2 + 0.45;
    const double to = 3 * kPi / 2 - 0.7;
    vp.Arc(0.5, 0.5, kR, from, to);
    vp.Stroke(ink, sw);
    const double ex = 0.5 + kR * std::cos(to);
    const double ey = 0.5 + kR * std::sin(to);
    // (tx, ty) is the unit tangent in the direction of rising angle. The head's tip lies kHead
    // ahead of the arc's end. Its base corners sit 0.8 × kHead on either side, across the arc,
    // making the base 0.384 units wide.
    const double tx = -std::sin(to);  // direction of travel
    const double ty = std::cos(to);
    constexpr double kHead = 0.24;
    vp.MoveTo(ex + tx * kHead, ey + ty * kHead);
    vp.LineTo(ex - ty * kHead * 0.8, ey + tx * kHead * 0.8);
    vp.LineTo(ex + ty * kHead * 0.8, ey - tx * kHead * 0.8);
    vp.ClosePath();
    vp.Fill(ink);
}

void ListLines(VectorPainter& vp, Argb ink, double sw) {
    // Each row paints its own dot with Fill and its own line with Stroke before the next row
    // starts.
    for (const double y : {0.26, 0.5, 0.74}) {
        vp.Circle(0.18, y, 0.07);
        vp.Fill(ink);
        Line(vp, 0.36, y, 0.84, y);
        vp.Stroke(ink, sw);
    }
}

// A loudspeaker with `waves` sound waves in front of it.
void Speaker(VectorPainter& vp, Argb ink, double sw, int waves) {
    // The speaker's body runs from x 0.08 to 0.26 and its cone widens to span y 0.18 to 0.82 at x
    // 0.48.
    vp.MoveTo(0.08, 0.38);
    vp.LineTo(0.26, 0.38);
    vp.LineTo(0.48, 0.18);
    vp.LineTo(0.48, 0.82);
    vp.LineTo(0.26, 0.62);
    vp.LineTo(0.08, 0.62);
    vp.ClosePath();
    vp.Fill(ink);
    for (int i = 0; i < waves; ++i) {
        // The arcs are centred at (0.5, 0.5) and span ±π/4, facing right. Their radii are 0.16,
        // 0.30 and 0.44. With one wave only the inner arc is drawn; with three, all of them.
        const double r = 0.16 + 0.14 * i;
        vp.Arc(0.5, 0.5, r, -kPi / 4, kPi / 4);
        vp.Stroke(ink, sw);
    }
}

void Tick(VectorPainter& vp, Argb ink, double sw) {
    vp.MoveTo(0.25, 0.52);
    vp.LineTo(0.43, 0.7);
    vp.LineTo(0.76, 0.32);
    vp.Stroke(ink, sw);
}

// A check box: empty, or filled in the accent with a tick.
void CheckBox(VectorPainter& vp, const UnitBox& box, Argb fill, Argb border, bool ticked) {
    // The same rectangle is laid down twice: once for the fill and once for the border. The border
    // stays 1.2 pixels and the tick 1.6 pixels wide at every box size.
    vp.RoundedRect(0.08, 0.08, 0.84, 0.84, 0.18);
    vp.Fill(fill);
    vp.RoundedRect(0.08, 0.08, 0.84, 0.84, 0.18);
    vp.Stroke(border, box.Px(1.2));
    if (ticked) {
        Tick(vp, kWhite, box.Px(1.6));
    }
}

// A toggle switch: a rounded track with its knob at the left (off) or in
// the accent with its knob at the right (on).
void Toggle(VectorPainter& vp, bool on) {
    // The track's corner radius, 0.28, is half its 0.56 height, which gives round ends. The 0.2
    // knob at x 0.3 or 0.7 stays 0.08 clear of the track's ends.
    vp.RoundedRect(0.02, 0.22, 0.96, 0.56, 0.28);
    vp.Fill(on ? kAccent : kN300);
    vp.Circle(on ? 0.7 : 0.3, 0.5, 0.2);
    vp.Fill(kWhite);
}

void CheckInState(VectorPainter& vp, const UnitBox& box, FrameState state) {
    // Pressed and active both draw the ticked, accent box. Hover changes only the border. A state
    // outside these five cases draws nothing.
    switch (state) {
        case FrameState::kHover:
            CheckBox(vp, box, kWhite, kAccentLight, false);
            break;
        case FrameState::kPressed:
        case FrameState::kActive:
            CheckBox(vp, box, kAccent, kAccentDark, true);
            break;
        case FrameState::kDisabled:
            CheckBox(vp, box, kN100, kN300, false);
            break;
        case FrameState::kNormal:
            CheckBox(vp, box, kWhite, kN400, false);
            break;
    }
}

void Monitor(VectorPainter& vp, Argb ink, double sw, bool filled) {
    // The screen is either solid or outlined. The neck (y 0.7–0.84) and the base line (y 0.86) are
    // always stroked.
    vp.RoundedRect(0.08, 0.14, 0.84, 0.56, 0.06);
    if (filled) {
        vp.Fill(ink);
    } else {
        vp.Stroke(ink, sw);
    }
    Line(vp, 0.5, 0.7, 0.5, 0.84);
    Line(vp, 0.3, 0.86, 0.7, 0.86);
    vp.Stroke(ink, sw);
}

// Sound-wave arcs rising from (cx, cy): a picture being sent through the air.
void CastArcs(VectorPainter& vp, Argb ink, double sw, double cx, double cy, double size) {
    // The dot's radius is 0.14 × size. The two arcs have radii of 0.45 and 0.8 × size and cover
    // the 90° wedge above the centre. For size 0.3 that gives a dot of 0.042 and arcs of 0.135 and
    // 0.24.
    vp.Circle(cx, cy, size * 0.14);
    vp.Fill(ink);
    for (const double r : {0.45, 0.8}) {
        vp.Arc(cx, cy, size * r, -3 * kPi / 4, -kPi / 4);
        vp.Stroke(ink, sw);
    }
}

// An access point's signal: a dot and three arcs, the first `lit` in the
// accent; a network that asks for a key carries a small padlock.
void Wifi(VectorPainter& vp, const UnitBox& box, int lit, bool locked) {
    // A locked network shifts the signal left to x 0.4, leaving room for the padlock on the right.
    const double cx = locked ? 0.4 : 0.5;
    constexpr double kCy = 0.82;
    vp.Circle(cx, kCy, 0.09);
    vp.Fill(lit > 0 ? kAccent : kN300);
    for (int i = 0; i < 3; ++i) {
        vp.Arc(cx, kCy, 0.25 + 0.19 * i, -3 * kPi / 4, -kPi / 4);
        // Arc i is lit only when i + 1 < lit. So lit 1 lights only the dot, lit 2 adds the inner
        // arc, and lit 4 lights all three arcs.
        vp.Stroke(i + 1 < lit ? kAccent : kN300, box.Px(1.5));
    }
    if (locked) {
        // The padlock gets its own 0.44 × 0.5 box, starting at (0.56, 0.5). Dividing the width by
        // the horizontal scale 0.44 keeps its strokes near 1.2 pixels across.
        vp.Save();
        vp.Translate(0.56, 0.5);
        vp.Scale(0.44, 0.5);
        Padlock(vp, true, kN700, box.Px(1.2) / 0.44);
        vp.Restore();
    }
}

// The program's picture: a screen sending to the air, on an accent square.
// Its strokes are 2.5 pixels wide up to the dialogs' 64-pixel picture and
// grow with larger pictures (the desktop's icon sizes).
void Emblem(VectorPainter& vp, const UnitBox& box, double strokePx = 2.5) {
    // The background square is filled from kAccentLight at y 0 to kAccent at y 1.
    vp.RoundedRect(0, 0, 1, 1, 0.2);
    vp.FillVerticalGradient(kAccentLight, 0, kAccent, 1);
    vp.Save();
    // The picture is drawn in a 0.64 box offset by (0.18, 0.2), which leaves 0.18 on both sides.
    // Stroke widths are divided by 0.64 so they keep their pixel size inside that box.
    vp.Translate(0.18, 0.2);
    vp.Scale(0.64, 0.64);
    Monitor(vp, kWhite, box.Px(strokePx) / 0.64, false);
    CastArcs(vp, kWhite, box.Px(strokePx) / 0.64, 0.5, 0.55, 0.35);
    vp.Restore();
}

void Laptop(VectorPainter& vp, Argb ink, double sw) {
    vp.RoundedRect(0.2, 0.2, 0.6, 0.44, 0.04);
    vp.Stroke(ink, sw);
    Line(vp, 0.06, 0.74, 0.94, 0.74);
    // The base line is stroked 1.4 times wider than the lid.
    vp.Stroke(ink, sw * 1.4);
}

void Router(VectorPainter& vp, Argb ink, double sw) {
    vp.RoundedRect(0.1, 0.5, 0.8, 0.3, 0.06);
    vp.Stroke(ink, sw);
    Line(vp, 0.28, 0.5, 0.2, 0.18);
    Line(vp, 0.72, 0.5, 0.8, 0.18);
    vp.Stroke(ink, sw);
    // The three indicator dots are always in the accent, whatever ink is passed.
    for (const double x : {0.3, 0.42, 0.54}) {
        vp.Circle(x, 0.65, 0.035);
        vp.Fill(kAccent);
    }
}

// ---- Symbols placed on their frame ----

Argb InkOnButton(FrameState state) {
    // Normal, hover and any other state fall to the default and use the accent.
    switch (state) {
        case FrameState::kPressed:
            return kAccentDark;
        case FrameState::kDisabled:
            return kN400;
        case FrameState::kActive:
            return kWhite;
        default:
            return kAccent;
    }
}

void ButtonSymbol(VectorPainter& vp, SkinGlyph glyph, double cx, double cy, double side, Argb ink,
                  double strokePx) {
    // The box lasts for the whole switch and restores the painter on return. A glyph without a
    // case draws nothing but is still wrapped in Save and Restore.
    const UnitBox box(vp, cx, cy, side);
    const double sw = box.Px(strokePx);
    switch (glyph) {
        case G::kExit:
            Cross(vp, ink, sw);
            break;
        case G::kMinimise:
            Dash(vp, ink, sw, 0.62);
            break;
        case G::kSettings:
            Gear(vp, ink);
            break;
        case G::kDropdown:
        case G::kSelect:
        case G::kArrowDown:
            Chevron(vp, ink, sw, true);
            break;
        case G::kArrowUp:
            Chevron(vp, ink, sw, false);
            break;
        case G::kPlus:
            PlusSign(vp, ink, sw);
            break;
        case G::kMinus:
            Dash(vp, ink, sw, 0.5);
            break;
        case G::kKey:
            Key(vp, ink, sw);
            break;
        case G::kRefresh:
            Refresh(vp, ink, sw);
            break;
        case G::kList:
            ListLines(vp, ink, sw);
            break;
        case G::kPlay:
        case G::kMedia:
            PlayTriangle(vp, ink);
            break;
        case G::kPause:
            PauseBars(vp, ink);
            break;
        case G::kSwap:
            SwapArrows(vp, ink, sw);
            break;
        default:
            break;
    }
}

// Symbols that are the whole picture of a transparent or card image.
void IconSymbol(VectorPainter& vp, SkinGlyph glyph, double w, double h, FrameState state) {
    const double side = std::min(w, h);
    const UnitBox box(vp, w / 2, h / 2, side);
    // The stroke is side / 9 pixels, clamped to 1.2–2.2. Side 16 gives 1.78, side 9 gives 1.0 and
    // is raised to 1.2, and side 24 gives 2.67 and is cut to 2.2.
    const double sw = box.Px(std::clamp(side / 9, 1.2, 2.2));
    switch (glyph) {
        case G::kPadlockOpen:
        // The padlocks are drawn in DrawSymbol's badge branch, so reaching this case draws
        // nothing.
        case G::kPadlockClosed:
            break;  // on their badge, below
        case G::kSignal1:
            SignalBars(vp, 1);
            break;
        case G::kSignal2:
            SignalBars(vp, 2);
            break;
        case G::kSignal3:
            SignalBars(vp, 3);
            break;
        case G::kCheck:
            CheckInState(vp, box, state);
            break;
        case G::kSwitchOff:
            Toggle(vp, false);
            break;
        case G::kSwitchOn:
            Toggle(vp, true);
            break;
        case G::kVolumeDown:
            Speaker(vp, kAccent, sw, 1);
            break;
        case G::kVolumeUp:
            Speaker(vp, kAccent, sw, 3);
            break;
        case G::kKnob:
            // The knob's circle is laid down twice: once for the white fill and once for the
            // 2-pixel accent ring.
            vp.Circle(0.5, 0.5, 0.4);
            vp.Fill(kWhite);
            vp.Circle(0.5, 0.5, 0.4);
            vp.Stroke(kAccent, box.Px(2));
            break;
        case G::kDot:
            vp.Circle(0.5, 0.5, 0.3);
            vp.Fill(kN400);
            break;
        case G::kDotCurrent:
            vp.Circle(0.5, 0.5, 0.42);
            vp.Fill(kAccentLight);
            break;
        case G::kEmblem:
            // The stroke grows in proportion from 2.5 pixels at side 64, so side 128 strokes at 5.
            // Below 64 pixels it stays at 2.5.
            Emblem(vp, box, std::max(2.5, side * 2.5 / 64));
            break;
        case G::kTrayIdle:
            Monitor(vp, kN500, box.Px(1.5), false);
            break;
        case G::kTrayConnected:
            Monitor(vp, kAccent, box.Px(1.5), false);
            // The dot sits at the centre of the screen, which spans y 0.14 to 0.70.
            vp.Circle(0.5, 0.42, 0.12);
            vp.Fill(kAccent);
            break;
        case G::kTrayProjecting:
            Monitor(vp, kAccent, box.Px(1.5), true);
            // The white triangle spans y 0.27 to 0.57, centred on the screen's middle at 0.42.
            vp.MoveTo(0.42, 0.27);
            vp.LineTo(0.42, 0.57);
            vp.LineTo(0.66, 0.42);
            vp.ClosePath();
            vp.Fill(kWhite);
            break;
        default:
            break;
    }
}

void PictureSymbol(VectorPainter& vp, SkinGlyph glyph, double w, double h) {
    switch (glyph) {
        case G::kTile: {
            // The box is sized from the height alone, 0.4 × h, whatever the width.
            const UnitBox box(vp, w / 2, h / 2, h * 0.4);
            Monitor(vp, kN300, box.Px(2), false);
            break;
        }
        case G::kReceiver: {
            const UnitBox box(vp, w / 2, h / 2, std::min(w, h) * 0.6);
            Monitor(vp, kN500, box.Px(2), false);
            CastArcs(vp, kAccent, box.Px(2), 0.5, 0.56, 0.3);
            break;
        }
        case G::kSelected: {
            // A tick badge in the top-right corner of the accent ring.
            const double r = std::min(w, h) * 0.11;
            // The ring is inset by 1 pixel so its 2-pixel stroke stays inside the image.
            vp.RoundedRect(1, 1, w - 2, h - 2, kRadius + 2);
            vp.Stroke(kAccent, 2);
            // The badge's centre sits r + 4 pixels in from the top-right corner. For a 200 × 120
            // image, r is 13.2 and the centre is at (182.8, 17.2). The tick's box, 2r wide,
            // matches the circle's diameter.
            vp.Circle(w - r - 4, r + 4, r);
            vp.Fill(kAccent);
            const UnitBox box(vp, w - r - 4, r + 4, 2 * r);
            Tick(vp, kWhite, box.Px(2));
            break;
        }
        case G::kSplash: {
            {
                // The inner braces end the box before the dots are drawn, so the dots use pixel
                // coordinates again.
                const UnitBox box(vp, w / 2, h * 0.42, std::min(w, h) * 0.36);
                Emblem(vp, box);
            }
            // The dots are 0.018 × h in radius and spaced 4r apart, with the middle one
            // highlighted. For h 300, r is 5.4 and the spacing 21.6 pixels.
            const double r = h * 0.018;
            for (int i = 0; i < 3; ++i) {
                vp.Circle(w / 2 + (i - 1) * r * 4, h * 0.82, r);
                vp.Fill(i == 1 ? kAccentLight : kN400);
            }
            break;
        }
        case G::kNetwork: {
            // The devices stand at 15 %, 50 % and 85 % of the width. Each connector runs from 0.6
            // × side right of one device to 0.6 × side left of the next. That leaves 0.1 × side
            // between a connector and each device's box edge.
            const double side = h * 0.7;
            const double xs[3] = {w * 0.15, w * 0.5, w * 0.85};
            for (int i = 0; i < 2; ++i) {
                vp.MoveTo(xs[i] + side * 0.6, h / 2);
                vp.LineTo(xs[i + 1] - side * 0.6, h / 2);
                vp.Stroke(kAccent, 2, 5);
            }
            {
                const UnitBox box(vp, xs[0], h / 2, side);
                Laptop(vp, kN500, box.Px(2));
            }
            {
                const UnitBox box(vp, xs[1], h / 2, side);
                Monitor(vp, kN500, box.Px(2), false);
                CastArcs(vp, kAccent, box.Px(2), 0.5, 0.56, 0.3);
            }
            {
                const UnitBox box(vp, xs[2], h / 2, side);
                Router(vp, kN500, box.Px(2));
            }
            break;
        }
        default:
            // This relies on the Wi-Fi glyphs forming two consecutive runs, with the locked run
            // after the unlocked one. Then a glyph's offset from the start of its run is its lit
            // count: kWifi0Locked + 2 is locked with lit 2.
            if (IsWifiGlyph(glyph)) {
                const bool locked = glyph >= G::kWifi0Locked;
                const int lit = static_cast<int>(glyph) -
                                static_cast<int>(locked ? G::kWifi0Locked : G::kWifi0);
                const UnitBox box(vp, w / 2, h / 2, std::min(w, h));
                Wifi(vp, box, lit, locked);
            }
            break;
    }
}

}  // namespace

// Only the button and title-button placements use the pressed offset dy. A body kind without a
// case draws nothing.
void DrawSymbol(VectorPainter& vp, SkinGlyph glyph, double w, double h, FrameState state) {
    if (!IsSkinSymbol(glyph)) {
        return;
    }
    // A pressed button's symbol sits one pixel lower.
    const double dy = state == FrameState::kPressed ? 1 : 0;
    const double side = std::min(w, h);
    switch (BodyOf(glyph)) {
        case BodyKind::kButton:
            // The symbol's box is 62 % of the shorter side. Its stroke is 1.5 pixels below 18
            // pixels and 1.75 above. A 30 × 24 button gives a 14.88-pixel box with a 1.75-pixel
            // stroke.
            ButtonSymbol(vp, glyph, w / 2, h / 2 + dy, side * 0.62, InkOnButton(state),
                         side < 18 ? 1.5 : 1.75);
            break;
        case BodyKind::kTitleButton:
            // The box is 48 % of the side, clamped to 7–12 pixels, so side 20 gives 9.6. A
            // disabled title button's symbol is white faded by 0.4.
            ButtonSymbol(vp, glyph, w / 2, h / 2 + dy, std::clamp(side * 0.48, 7.0, 12.0),
                         state == FrameState::kDisabled ? Faded(kWhite, 0.4) : kWhite, 1.5);
            break;
        case BodyKind::kField:
            // A field's symbol sits at its right end, centred 0.55 × h from the right edge. For h
            // 28 that is 15.4 pixels in, with a 12.6-pixel box.
            ButtonSymbol(vp, glyph, w - h * 0.55, h / 2, h * 0.45, kN500, 1.5);
            break;
        case BodyKind::kOverlay:
            ButtonSymbol(vp, glyph, w / 2, h / 2, h * 0.24, kAccent, 2.5);
            break;
        case BodyKind::kBadge: {
            const UnitBox box(vp, w / 2, h / 2, side * 0.7);
            const bool closed = glyph == G::kPadlockClosed;
            // The closed padlock is drawn in the accent and the open one in grey.
            Padlock(vp, closed, closed ? kAccent : kN500, box.Px(1.6));
            break;
        }
        case BodyKind::kClear:
            IconSymbol(vp, glyph, w, h, state);
            break;
        case BodyKind::kSurface:
            PictureSymbol(vp, glyph, w, h);
            break;
    }
}

}  // namespace appres::skin

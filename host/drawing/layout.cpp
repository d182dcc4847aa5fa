/*
 * Takes a panel point back to a gauge's own pixels and finds the child rectangle there.
 * click_panel relies on hit_panel, which runs panel_to_gauge and then the hit test for each
 * placement; placed_scale gives the opposite ratio.
 */
#include "host/drawing/layout.h"

#include <cmath>

#include "host/core/host.h"
#include "host/drawing/render.h"

namespace host {

PlacedScale placed_scale(const Placement& p, Size background) {
  if (!(p.width > 0 && p.height > 0 && background.width > 0 && background.height > 0)) return {};
  return {double(p.width) / background.width, double(p.height) / background.height};
}

bool panel_to_gauge(const Placement& p, Size background, double x, double y, int* gx, int* gy) {
  const bool scaled = p.width > 0 && p.height > 0 && background.width > 0 && background.height > 0;
  // A gauge 200 wide placed 100 wide turns an offset of 30.5 into pixel 61. Rounding down keeps
  // -0.5 at pixel -1, outside the gauge, where a plain cast would give 0.
  const double u = std::floor((x - p.x) * (scaled ? double(background.width) / p.width : 1.0));
  const double v = std::floor((y - p.y) * (scaled ? double(background.height) / p.height : 1.0));
  constexpr double kFar = 1 << 30;
  // Written as a negated test so that NaN fails too, before the casts to int.
  if (!(std::fabs(u) < kFar && std::fabs(v) < kFar)) return false;
  *gx = static_cast<int>(u);
  *gy = static_cast<int>(v);
  return true;
}

std::optional<PanelHit> hit_panel(Host& host, Renderer& renderer, const PanelWindow& window, double x,
                                  double y) {
  for (auto placed = window.gauges.rbegin(); placed != window.gauges.rend(); ++placed) {
    for (const auto& gauge : host.gauges()) {
      if (gauge->name != placed->module) continue;
      PanelHit hit{.gauge = gauge.get(), .placement = &*placed};
      if (!panel_to_gauge(*placed, renderer.background_size(*gauge), x, y, &hit.x, &hit.y)) continue;
      hit.rect = Host::hit_test(*gauge, hit.x, hit.y);
      // Zero means no rectangle here, so the search goes on to the gauges beneath.
      if (hit.rect != 0) return hit;
    }
  }
  return std::nullopt;
}

bool click_panel(Host& host, Renderer& renderer, const PanelWindow& window, double x, double y) {
  const std::optional<PanelHit> hit = hit_panel(host, renderer, window, x, y);
  return hit && host.click_at(*hit->gauge, hit->x, hit->y);
}

}  // namespace host

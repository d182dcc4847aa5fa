#include "live.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "element_kind.h"
#include "gauge_layer.h"
#include "json_text.h"
#include "png_writer.h"
#include "render.h"
#include "sim.h"
#include "token_table.h"

namespace host::live {

namespace {

// Repeat rectangles: the first repeat a third of a second after the press,
// then every second update (9 a second at 18 updates per second), so that a
// single click on a knob moves it one step and a held one keeps turning. The
// trim switches' spring-back (10 clock counts) outlasts the interval, so a
// held switch stays deflected.
constexpr uint64_t kFirstRepeatAfter = 6;
constexpr uint64_t kRepeatEvery = 2;
// A hold that hears nothing from its page for this long ends by itself (the
// page sends "hold" every quarter of a second while the button is down).
constexpr double kHoldTimeoutSeconds = 1.5;
// Inspector reports are made while a page asked within this many seconds.
constexpr double kReportWantedSeconds = 3;
constexpr size_t kEventsKept = 200;

}  // namespace

struct Session::Command {
  enum Kind { kMouse, kPause, kRestart, kPower, kSpeed } kind;
  int window = 0;
  double x = 0, y = 0;
  MouseAction action = MouseAction::kPress;
  int pointer = 0;
  bool flag = false;
  double number = 0;
};

struct Session::Hold {
  int pointer;
  Gauge* gauge;
  int x, y;  // gauge pixels
  uint64_t next_repeat;
  uint64_t expires;
};

struct Session::Drawing {
  Renderer renderer;
  // By layer id: the picture each gauge is kept in from frame to frame, and
  // what was handed out of it.
  std::vector<std::unique_ptr<GaugeLayer>> pictures;
  std::vector<LayerImage> images;
  std::vector<double> scales;       // by window: the scale its layers are drawn at
  std::vector<unsigned char> room;  // where patches are packed
};

Session::Session(Options options)
    : layout_(std::move(options.layout)),
      flight_(std::move(options.flight)),
      rate_(options.rate),
      drawing_(std::make_unique<Drawing>()) {
  if (layout_.windows.empty()) throw UsageError("the panel has no window");
  if (!(rate_ >= 1 && rate_ <= 100)) throw UsageError("the update rate must be 1 to 100 per second");
  feed_ = std::move(options.feed);
  host_ = std::make_unique<Host>(options.host);
  host_->set_call_observer(&call_records_);
  // With a feed, the simulator answers the events.
  if (feed_ == nullptr)
    host_->set_key_event_sink(std::make_unique<sim::Model>(*host_, flight_.sea_level_pressure));
  player_ = std::make_unique<flight::Player>(flight_);

  // Every module of every window, each loaded once, in panel order.
  std::map<std::string, std::string> load_problems;
  for (const PanelWindow& window : layout_.windows) {
    for (const Placement& p : window.gauges) {
      const bool loaded = std::any_of(host_->gauges().begin(), host_->gauges().end(),
                                      [&](const auto& g) { return g->name == p.module; });
      if (loaded || load_problems.count(p.module)) continue;
      try {
        host_->load(p.module);
      } catch (const std::exception& e) {
        load_problems[p.module] = e.what();
        problems_.push_back(layout_.file + ":" + std::to_string(p.line) + ": " + p.module +
                            " left out: " + e.what());
      }
    }
  }
  PictureBudget budget;  // for every window's layers together
  for (size_t w = 0; w < layout_.windows.size(); ++w) {
    const PanelWindow& window = layout_.windows[w];
    WindowInfo info{int(w), window.title, window.width, window.height, {}, {}};
    std::copy(window.background, window.background + 3, info.background);
    int right = 1, bottom = 1;
    double layer_pixels = 0;
    for (const Placement& p : window.gauges) {
      LayerInfo layer;
      layer.id = int(layers_.size());
      layer.window = int(w);
      layer.module = p.module;
      layer.x = p.x;
      layer.y = p.y;
      Gauge* gauge = host_->gauge_named(p.module);
      if (gauge == nullptr) {
        layer.problem = p.module + " is not built or cannot be loaded: " + load_problems[p.module];
      } else {
        try {
          measure_layer(layer, p, *gauge, budget);
        } catch (const RenderError& e) {
          layer.problem = std::string("cannot be drawn: ") + e.what();
          problems_.push_back(layout_.file + ":" + std::to_string(p.line) + ": " + p.module +
                              " left out: " + e.what());
          gauge = nullptr;
        }
      }
      right = std::max(right, p.x + layer.width);
      bottom = std::max(bottom, p.y + layer.height);
      layer_pixels += double(layer.width) * layer.height;
      info.layers.push_back(layer.id);
      layers_.push_back(std::move(layer));
      layer_gauges_.push_back(gauge);
      placements_.push_back(p);
    }
    if (info.width == 0) info.width = right;
    if (info.height == 0) info.height = bottom;
    check_window(layout_.file, window, info.width, info.height);
    info.pixels = std::max(double(info.width) * info.height, layer_pixels);
    windows_.push_back(std::move(info));
  }
  drawing_->pictures.resize(layers_.size());
  drawing_->images.assign(layers_.size(), {});
  drawing_->scales.assign(windows_.size(), 1);
  log_ = options.log;
  if (options.watch) {
    watch_ = std::make_unique<ModuleWatch>();
    for (const auto& gauge : host_->gauges()) watch_->add(gauge->path);
  }

  if (feed_ == nullptr) {
    player_->restart(*host_);
    player_->write(*host_);
  }
  host_->set_token(token::kAvionicsPower, 1);
  host_->set_token(token::kNavigationPower, 1);
  host_->start();
  step();
}

// The layer's size, tooltip and rectangles in window pixels for `gauge`
// placed by `p`; throws RenderError when it cannot be drawn.
void Session::measure_layer(LayerInfo& layer, const Placement& p, Gauge& gauge, PictureBudget& budget) {
  const Size size = placed_size(drawing_->renderer, p, gauge, budget);
  const PlacedScale scale = placed_scale(p, drawing_->renderer.background_size(gauge));
  layer.width = size.width;
  layer.height = size.height;
  layer.tooltip = gauge.tooltip ? cp1252_to_utf8(gauge.tooltip) : "";
  layer.rects.clear();
  for (const MouseRect* r : gauge.children) {
    layer.rects.push_back({int(std::lround(p.x + r->box.x * scale.x)),
                           int(std::lround(p.y + r->box.y * scale.y)),
                           int(std::lround(r->box.width * scale.x)),
                           int(std::lround(r->box.height * scale.y)), r->cursor, r->mouse_flags});
  }
}

// The layer is drawn anew at the next update, and its pages get the whole picture.
void Session::forget_picture(size_t id) {
  drawing_->pictures[id].reset();
  drawing_->images[id].png.reset();
  drawing_->images[id].patch.reset();
}

Session::~Session() {
  stop();
  host_->kill();
}

void Session::start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void Session::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  snapshot_ready_.notify_all();
}

void Session::run() {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / rate_));
  auto next = clock::now();
  while (!stopping_) {
    step();
    next += period;
    const auto now = clock::now();
    if (next < now - period) next = now;  // fell behind: do not rush to catch up
    std::this_thread::sleep_until(next);
  }
}

// --- One update ----------------------------------------------------------------

void Session::step() {
  if (watch_ != nullptr) reload_changed();
  take_commands();
  repeat_holds();
  if (feed_ != nullptr) {
    if (!paused_) feed_->write(*host_);
  } else {
    if (!paused_) player_->advance(*host_, speed_ / rate_);
    player_->write(*host_);
  }
  host_->set_token(token::kAvionicsPower, power_ ? 1 : 0);
  host_->set_token(token::kNavigationPower, power_ ? 1 : 0);
  host_->cycle();
  ++frame_;
  for (const KeyEvent& e : host_->take_events()) {
    // With a feed, an event FlightGear has no counterpart for is logged without a role.
    const key_event::Meaning* rule = feed_ ? nullptr : sim::find(e.id);
    const char* role = feed_ ? feed_->send(e.id, e.value) : (rule ? rule->control : nullptr);
    recent_events_.push_back({++event_sequence_, e.id, e.value, player_->time(), role ? role : ""});
  }
  if (recent_events_.size() > kEventsKept)
    recent_events_.erase(recent_events_.begin(),
                         recent_events_.begin() + std::ptrdiff_t(recent_events_.size() - kEventsKept));

  auto next = std::make_shared<Snapshot>();
  next->frame = frame_;
  next->flight_time = player_->time();
  next->phase = player_->phase();
  next->paused = paused_;
  next->power = power_;
  next->speed = speed_;
  next->events = recent_events_;
  if (feed_ != nullptr) {
    next->feed = flightgear::state_name(feed_->state());
    next->phase = "FlightGear " + feed_->address().host + ":" + std::to_string(feed_->address().port) + ": " +
                  next->feed;
  }
  next->tokens = host_->tokens();
  next->layout = layout_version_;
  next->notices = notices_;
  draw_layers(*next);
  write_reports();
  {
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = std::move(next);
  }
  snapshot_ready_.notify_all();
}

void Session::take_commands() {
  std::vector<Command> commands;
  {
    std::lock_guard lock(commands_mutex_);
    commands.swap(commands_);
  }
  for (const Command& c : commands) {
    switch (c.kind) {
      case Command::kMouse: click(c); break;
      case Command::kPause: paused_ = c.flag; break;
      case Command::kRestart:
        if (feed_ == nullptr) player_->restart(*host_);
        break;
      case Command::kPower: power_ = c.flag; break;
      case Command::kSpeed: speed_ = c.number; break;
    }
  }
}

void Session::click(const Command& c) {
  auto held =
      std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.pointer == c.pointer; });
  if (c.action == MouseAction::kRelease) {
    if (held != holds_.end()) holds_.erase(held);
    return;
  }
  const auto timeout = uint64_t(std::ceil(kHoldTimeoutSeconds * rate_));
  if (c.action == MouseAction::kHold) {
    if (held != holds_.end()) held->expires = frame_ + timeout;
    return;
  }
  if (held != holds_.end()) holds_.erase(held);  // a new press replaces a hold that lost its release
  // The top-most gauge in drawing order with a child rectangle at the point.
  const auto hit = hit_panel(*host_, drawing_->renderer, layout_.windows[size_t(c.window)], c.x, c.y);
  if (!hit) return;
  host_->click_at(*hit->gauge, hit->x, hit->y);
  if ((hit->gauge->children[size_t(hit->rect - 1)]->mouse_flags & kMouseRepeat) != 0)
    holds_.push_back({c.pointer, hit->gauge, hit->x, hit->y, frame_ + kFirstRepeatAfter, frame_ + timeout});
}

void Session::let_go(const Gauge& gauge) {
  std::erase_if(holds_, [&](const Hold& h) { return h.gauge == &gauge; });
}

void Session::repeat_holds() {
  std::erase_if(holds_, [&](const Hold& h) { return frame_ >= h.expires; });
  for (Hold& h : holds_) {
    if (frame_ < h.next_repeat) continue;
    host_->click_at(*h.gauge, h.x, h.y);
    h.next_repeat = frame_ + kRepeatEvery;
  }
}

namespace {

// The parts where two pictures of one size differ, looked for in one box
// drawn again: strips of kStripRows rows of it, each cut to the rows that
// changed in it and into runs of the columns that changed (runs closer than
// kRunGap columns join), appended to `parts`. Changes are mostly thin (a
// pointer's edge, a digit), so the pieces hold far fewer pixels than the
// box round them.
struct Changed {
  int x = 0, y = 0, width = 0, height = 0;
};
constexpr int kStripRows = 8;
constexpr int kRunGap = 8;

void changed_parts(const unsigned char* now, const LayerPicture& before, int stride, const PixelBox& box,
                   std::vector<Changed>* parts) {
  const int left = box.x;
  std::vector<char> column(size_t(std::max(0, box.width)));
  for (int strip = box.y; strip < box.y + box.height; strip += kStripRows) {
    const int end = std::min(strip + kStripRows, box.y + box.height);
    int first = -1, last = -1;
    std::fill(column.begin(), column.end(), 0);
    for (int y = strip; y < end; ++y) {
      const auto* a = reinterpret_cast<const uint32_t*>(now + size_t(y) * size_t(stride)) + left;
      const auto* b = reinterpret_cast<const uint32_t*>(before.row(y)) + left;
      if (std::memcmp(a, b, size_t(box.width) * 4) == 0) continue;
      if (first < 0) first = y;
      last = y;
      for (int x = 0; x < box.width; ++x) column[size_t(x)] |= char(a[x] != b[x]);
    }
    if (first < 0) continue;
    for (int x = 0; x < box.width;) {
      if (!column[size_t(x)]) {
        ++x;
        continue;
      }
      int right = x;
      for (int c = x + 1; c < box.width && c - right <= kRunGap; ++c) {
        if (column[size_t(c)]) right = c;
      }
      parts->push_back({left + x, first, right - x + 1, last - first + 1});
      x = right + 1;
    }
  }
}

// The PNG of part of an ARGB32 picture.
std::string encode_part(unsigned char* pixels, int stride, const Changed& part) {
  cairo_surface_t* view =
      cairo_image_surface_create_for_data(pixels + size_t(part.y) * size_t(stride) + size_t(part.x) * 4,
                                          CAIRO_FORMAT_ARGB32, part.width, part.height, stride);
  try {
    std::string png = encode_png(view);
    cairo_surface_destroy(view);
    return png;
  } catch (...) {
    cairo_surface_destroy(view);
    throw;
  }
}

// The changed parts packed left to right in rows, into one picture at
// least kPackedWidth wide, and its PNG. `room` is scratch space kept from
// call to call.
constexpr int kPackedWidth = 256;

LayerPatch pack(const unsigned char* pixels, int stride, const std::vector<Changed>& parts,
                std::vector<unsigned char>* room) {
  LayerPatch patch;
  int width = kPackedWidth;
  for (const Changed& part : parts) width = std::max(width, part.width);
  int x = 0, y = 0, row_height = 0;
  for (const Changed& part : parts) {
    if (x + part.width > width) y += row_height, x = 0, row_height = 0;
    patch.pieces.push_back({part.x, part.y, part.width, part.height, x, y});
    x += part.width;
    row_height = std::max(row_height, part.height);
  }
  const int height = y + row_height;
  const int packed_stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  room->assign(size_t(packed_stride) * size_t(height), 0);
  for (const LayerPatch::Piece& piece : patch.pieces) {
    for (int row = 0; row < piece.height; ++row)
      std::memcpy(
          room->data() + size_t(piece.from_y + row) * size_t(packed_stride) + size_t(piece.from_x) * 4,
          pixels + size_t(piece.y + row) * size_t(stride) + size_t(piece.x) * 4, size_t(piece.width) * 4);
  }
  patch.png = encode_part(room->data(), packed_stride, {0, 0, width, height});
  return patch;
}

// Where a layer's picture lies in its window drawn at `scale`: the whole
// pixels round the placed gauge, so that the picture's pixels are the
// window's own and a page showing the window at that scale shows each one
// on one pixel of its screen.
struct Geometry {
  int left, top, width, height;
  double x, y;  // the gauge's top left corner in the picture
};

Geometry geometry(const Placement& p, Size size, PlacedScale placed, double scale) {
  const double left = std::floor(p.x * scale), top = std::floor(p.y * scale);
  const double right = std::ceil((p.x + size.width * placed.x) * scale);
  const double bottom = std::ceil((p.y + size.height * placed.y) * scale);
  return {int(left), int(top), int(right - left), int(bottom - top), p.x * scale - left, p.y * scale - top};
}

}  // namespace

double drawn_scale(double pixels, double wanted) {
  const double scale = std::min(std::clamp(wanted, kMinDrawnScale, kMaxDrawnScale),
                                std::sqrt(kMaxPanelPixels / std::max(1.0, pixels)));
  return std::max(scale, kMinDrawnScale);
}

LayerPicture::LayerPicture(const unsigned char* pixels, int width, int height, int stride,
                           const LayerPicture* before, int from, int to)
    : width_(width), height_(height), stride_(stride) {
  const bool shares =
      before != nullptr && before->width_ == width && before->height_ == height && before->stride_ == stride;
  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(top + kBandRows, height);
    if (shares && (bottom <= from || top >= to)) {
      bands_.push_back(before->bands_[size_t(top / kBandRows)]);
      continue;
    }
    const unsigned char* first = pixels + size_t(top) * size_t(stride);
    bands_.push_back(std::make_shared<const std::vector<unsigned char>>(
        first, first + size_t(bottom - top) * size_t(stride)));
  }
}

const std::string& LayerPicture::png() const {
  // Encoded from the bands as they lie: a picture may be as large as the
  // panel, and is not copied again to be sent.
  std::call_once(encoded_, [this] { png_ = encode_png(width_, height_, [this](int y) { return row(y); }); });
  return png_;
}

// Each gauge's picture is brought up to date (only where something in it
// changed); a picture that came out the same as the last one is not sent
// again, and one that changed in part goes out as a patch of the pieces
// that changed (a page that has the picture before draws them in place),
// the whole picture being encoded only for a page that needs it.
void Session::draw_layers(Snapshot& next) {
  Drawing& d = *drawing_;
  rescale_windows();
  for (const LayerInfo& layer : layers_) {
    const size_t id = size_t(layer.id);
    Gauge* gauge = layer_gauges_[id];
    if (gauge == nullptr || !layer.problem.empty()) continue;
    const double scale = d.scales[size_t(layer.window)];
    LayerImage& image = d.images[id];
    try {
      if (d.pictures[id] == nullptr) {
        const PlacedScale placed = placed_scale(placements_[id], d.renderer.background_size(*gauge));
        const Geometry at = geometry(placements_[id], d.renderer.drawn_size(*gauge), placed, scale);
        d.pictures[id] = std::make_unique<GaugeLayer>(d.renderer, *gauge, at.width, at.height, at.x, at.y,
                                                      placed.x * scale, placed.y * scale);
        image.scale = scale;
        image.left = at.left;
        image.top = at.top;
      }
      const std::vector<PixelBox>& drawn = d.pictures[id]->update();
      if (drawn.empty()) continue;
      cairo_surface_t* surface = d.pictures[id]->image();
      unsigned char* pixels = cairo_image_surface_get_data(surface);
      const int width = cairo_image_surface_get_width(surface),
                height = cairo_image_surface_get_height(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const LayerPicture* before = image.png.get();
      if (before == nullptr) {
        ++image.version;
        image.png = std::make_shared<const LayerPicture>(pixels, width, height, stride);
        image.patch = nullptr;
        continue;
      }
      int from = height, to = 0;
      std::vector<Changed> parts;
      for (const PixelBox& box : drawn) {
        from = std::min(from, box.y), to = std::max(to, box.y + box.height);
        changed_parts(pixels, *before, stride, meet(box, {0, 0, width, height}), &parts);
      }
      if (parts.empty()) continue;
      image.patch = std::make_shared<const LayerPatch>(pack(pixels, stride, parts, &d.room));
      image.png = std::make_shared<const LayerPicture>(pixels, width, height, stride, before, from, to);
      ++image.version;
    } catch (const std::exception&) {
      // A gauge that drew at the start does not fail later; should it, its
      // last picture stays.
    }
  }
  next.layers = d.images;
}

// Each window drawn at the largest scale its pages ask for; a window whose
// scale changes is drawn anew, and its pages get whole pictures. While no
// page watches a window it stays at its scale, so a page that comes back
// finds its pictures ready.
void Session::rescale_windows() {
  Drawing& d = *drawing_;
  std::vector<double> wanted(windows_.size(), 0);
  {
    std::lock_guard lock(views_mutex_);
    for (const auto& [id, view] : views_)
      wanted[size_t(view.window)] = std::max(wanted[size_t(view.window)], view.scale);
  }
  for (size_t w = 0; w < windows_.size(); ++w) {
    if (wanted[w] == 0) continue;
    const double scale = drawn_scale(windows_[w].pixels, wanted[w]);
    if (scale == d.scales[w]) continue;
    d.scales[w] = scale;
    for (const int id : windows_[w].layers) forget_picture(size_t(id));
  }
}

uint64_t Session::watch(int window, double scale) {
  if (window < 0 || size_t(window) >= windows_.size() || !(scale > 0) || !std::isfinite(scale)) return 0;
  std::lock_guard lock(views_mutex_);
  views_[++last_view_] = {window, scale};
  return last_view_;
}

void Session::forget(uint64_t view) {
  std::lock_guard lock(views_mutex_);
  views_.erase(view);
}

// --- Inspector -----------------------------------------------------------------

// `fed`: the roles are the feed's (what FlightGear does), not the sim model's.
static std::string report(const Host& host, const Gauge& gauge, const CallRecords::Record& record,
                          uint64_t frame, bool fed) {
  std::string out = "{\"module\": " + json_string(gauge.name) + ", \"frame\": " + json_number(int64_t(frame));
  out += ", \"elements\": [";
  for (const ElementState& s : gauge.elements) {
    if (s.index > 1) out += ", ";
    out += element_record(s);
  }
  out += "], \"variables\": [";
  bool first = true;
  for (const ModuleVar* var : record.refreshed) {
    out += first ? "" : ", ";
    first = false;
    out += "{\"token\": " + std::to_string(var->token);
    if (var->token != 0 && is_integer_token(var->token)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04X", static_cast<uint32_t>(var->value.integer));
      out += ", \"integer\": " + std::to_string(var->value.integer) + ", \"hex\": \"" + hex + "\"";
    } else {
      out += ", \"value\": " + json_number(var->value.number);
    }
    if (var->pointer != nullptr) out += ", \"named\": " + std::to_string(*var->pointer);
    out += "}";
  }
  out += "], \"events\": [";
  for (size_t i = 0; i < record.sent.size(); ++i) {
    const uint32_t id = record.sent[i].id;
    // The control's name where the source of state answers the event.
    const bool answered = fed ? flightgear::find_command(id) != nullptr : sim::find(id) != nullptr;
    out += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(id) +
           ", \"value\": " + std::to_string(record.sent[i].value) +
           ", \"role\": " + json_string(answered ? key_event::find(id)->control : "") + "}";
  }
  out += "], \"named\": {";
  first = true;
  for (const auto& [name, value] : host.named()) {
    out += (first ? "" : ", ") + json_string(name) + ": " + std::to_string(value);
    first = false;
  }
  return out + "}}";
}

void Session::write_reports() {
  std::vector<std::string> wanted;
  {
    std::lock_guard lock(reports_mutex_);
    for (const auto& [module, until] : report_wanted_until_) {
      if (until >= frame_) wanted.push_back(module);
    }
  }
  if (wanted.empty()) return;
  std::map<std::string, std::string> made;
  for (const std::string& module : wanted) {
    for (const auto& g : host_->gauges()) {
      if (g->name == module)
        made[module] = report(*host_, *g, call_records_.of(*g), frame_, feed_ != nullptr);
    }
  }
  std::lock_guard lock(reports_mutex_);
  for (auto& [module, text] : made) reports_[module] = std::move(text);
}

bool Session::has_module(const std::string& module) const {
  for (size_t id = 0; id < layers_.size(); ++id) {
    if (layers_[id].module == module && layer_gauges_[id] != nullptr) return true;
  }
  return false;
}

std::string Session::inspect(const std::string& module) {
  const uint64_t now = snapshot()->frame;  // frame_ belongs to the cycle thread
  std::lock_guard lock(reports_mutex_);
  report_wanted_until_[module] = now + uint64_t(kReportWantedSeconds * rate_);
  auto found = reports_.find(module);
  return found != reports_.end() ? found->second : std::string();
}

// --- Hand-over points --------------------------------------------------------------

std::shared_ptr<const Snapshot> Session::snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

std::shared_ptr<const Snapshot> Session::wait_for_frame(uint64_t frame, int timeout_ms) const {
  std::unique_lock lock(snapshot_mutex_);
  snapshot_ready_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return stopping_ || (snapshot_ && snapshot_->frame > frame); });
  return snapshot_;
}

bool Session::mouse(int window, double x, double y, MouseAction action, int pointer) {
  if (window < 0 || size_t(window) >= windows_.size() || !std::isfinite(x) || !std::isfinite(y)) return false;
  std::lock_guard lock(commands_mutex_);
  if (commands_.size() >= 256) return true;  // a flood waits for the next update; extra clicks are dropped
  Command c{Command::kMouse};
  c.window = window;
  c.x = x;
  c.y = y;
  c.action = action;
  c.pointer = pointer;
  commands_.push_back(c);
  return true;
}

void Session::pause(bool paused) {
  std::lock_guard lock(commands_mutex_);
  Command c{Command::kPause};
  c.flag = paused;
  commands_.push_back(c);
}

void Session::restart() {
  std::lock_guard lock(commands_mutex_);
  commands_.push_back(Command{Command::kRestart});
}

void Session::power(bool on) {
  std::lock_guard lock(commands_mutex_);
  Command c{Command::kPower};
  c.flag = on;
  commands_.push_back(c);
}

bool Session::speed(double factor) {
  if (!(factor >= 0.1 && factor <= 64)) return false;
  std::lock_guard lock(commands_mutex_);
  Command c{Command::kSpeed};
  c.number = factor;
  commands_.push_back(c);
  return true;
}

}  // namespace host::live

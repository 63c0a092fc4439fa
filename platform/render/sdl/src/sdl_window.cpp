/*
 * Opens an SDL window, shows finished frames in it and turns window events into input events.
 * Create starts the video system, sizes the window for its display and picks one of two output
 * paths: an SDL renderer with a streaming texture, or copies into the window surface when the
 * renderer is null. ViewportOf computes the letterboxed picture, and Prepare, Present and the
 * pointer conversions in PollEvents all rely on it, so drawing and input agree on where the
 * picture lies. Prepare hands the picture's size to the Screen before a frame is drawn, so that
 * Present can usually copy it one to one.
 */
#include "pp/render/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pp/core/log.h"

namespace pp {

namespace {

// Guards the check-then-start in AcquireVideo together with the count, so two presenters created
// at once cannot both start the video system.
std::mutex gSdlMutex;
int gSdlUsers = 0;

bool AcquireVideo(std::string* error) {
  std::lock_guard lock(gSdlMutex);
  // A video system that already runs is only counted, so the hints below are set only when this
  // call is the one that starts it.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    // Touches arrive as touches; synthetic mouse events for them would double every tap.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = std::string("cannot start the video system: ") + SDL_GetError();
      return false;
    }
  }
  ++gSdlUsers;
  return true;
}

// The video system stays up once started: shutting it down unloads the X libraries, whose
// process-lifetime allocations would then show up as leaks of an unknown module.
void ReleaseVideo() {
  std::lock_guard lock(gSdlMutex);
  --gSdlUsers;
}

Key MapKey(SDL_Keycode k) {
  // The three range mappings rely on Key keeping A to Z, Num0 to Num9 and F1 to F12 contiguous and
  // in order: SDLK_c lies two past SDLK_a and becomes Key::A + 2.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE:
    // Android's back button reports this code, so it acts as Escape.
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return Key::Unknown;
  }
}

}  // namespace

struct SdlWindowPresenter::Impl {
  Options options;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // null: frames go straight into the window surface
  SDL_Texture* texture = nullptr;
  int textureW = 0, textureH = 0;
  bool portrait = false;
  std::function<void(bool)> onFullscreenToggled;
  std::unique_ptr<HeadlessPresenter> screenshots;

  ~Impl() {
    // Children go before their parents: the texture belongs to the renderer, and the renderer to
    // the window.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    // Tied to the window because Create gives the video use back itself when the window cannot be
    // opened; releasing here as well would count it twice.
    if (window) ReleaseVideo();
  }
  /// Window pixels to screen points (origin bottom-left).
  Vec2i OutputSize() const {
    int w = 0, h = 0;
    if (renderer)
      SDL_GetRendererOutputSize(renderer, &w, &h);
    else
      SDL_GetWindowSizeInPixels(window, &w, &h);
    // At least 1x1, so the aspect division in ViewportOf never divides by zero.
    return {std::max(1, w), std::max(1, h)};
  }
  /// The largest rectangle of the layout's aspect (16:9, or 9:16 in portrait) that fits the
  /// drawable, centred.
  Viewport ViewportOf(Vec2i out) const {
    const double aspect = portrait ? 9.0 / 16.0 : 16.0 / 9.0;
    Viewport v;
    // Wider than the layout: full height with bars left and right. Portrait in 1200x600 compares
    // 2.0 with 0.5625 and gets 600 * 0.5625 = 337.5, rounded to 338 wide. Otherwise the width is
    // filled: 900x900 in landscape gives 900 / 1.778 = 506.25, so 506 high.
    if (static_cast<double>(out.x) / out.y > aspect) {
      v.height = out.y;
      v.width = std::clamp(static_cast<int>(std::lround(out.y * aspect)), 1, out.x);
    } else {
      v.width = out.x;
      v.height = std::clamp(static_cast<int>(std::lround(out.x / aspect)), 1, out.y);
    }
    // Half of the leftover goes before the picture, (900 - 506) / 2 = 197 in the square case; an
    // odd pixel ends up in the right or bottom bar.
    v.x = (out.x - v.width) / 2;
    v.y = (out.y - v.height) / 2;
    return v;
  }
  /// Window points to screen points of the picture (pixels, origin bottom-left).
  Vec2 ToScreen(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const Vec2i out = OutputSize();
    // Mouse positions come in window points, which can be coarser than drawable pixels: 1280
    // points over 2560 pixels give sx = 2, so x = 10 becomes pixel 20.
    const float sx = static_cast<float>(out.x) / std::max(1, ww), sy = static_cast<float>(out.y) / std::max(1, wh);
    return FromPixels(x * sx, y * sy);
  }
  /// Drawable pixels (from the top-left) to screen points of the picture.
  Vec2 FromPixels(float px, float py) const {
    const Viewport v = ViewportOf(OutputSize());
    // Flips y within the picture. With v.y = 197 and a height of 506, pixel row 207 gives 506 - 10
    // = 496. Nothing is clamped, so positions over the bars come out negative or beyond the
    // picture's size.
    return {px - static_cast<float>(v.x), static_cast<float>(v.height) - (py - static_cast<float>(v.y))};
  }
  // Takes the ratio of drawable pixels to window points when it is above 1, and otherwise derives
  // the scale from the display's DPI. 144 dpi gives 144 / 96 * 4 = 6 quarters, so 1.5; 110 dpi
  // gives 4.58, rounded to 5 quarters, so 1.25.
  float DisplayScale() const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const Vec2i out = OutputSize();
    const float drawable = static_cast<float>(out.x) / static_cast<float>(std::max(1, ww));
    if (drawable > 1.01f) return drawable;  // the system scales windows itself (Wayland)
    float ddpi = 0.0f;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    // The negated comparison also rejects NaN; an unknown DPI counts as scale 1.
    if (SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0.0f)) return 1.0f;
    // In quarter steps, never below 1: ordinary screens report about 96 dpi.
    return std::max(1.0f, std::round(ddpi / 96.0f * 4.0f) / 4.0f);
  }
  /// The window's size for an orientation, shrunk to fit the display.
  void SizeFor(bool turned, int& w, int& h) const {
    // It does not matter which option holds the longer side: that one becomes the landscape width
    // or the portrait height.
    const int longSide = std::max(options.width, options.height), shortSide = std::min(options.width, options.height);
    w = turned ? shortSide : longSide;
    h = turned ? longSide : shortSide;
    // Create calls this once before the window exists, when there is no scale to ask for, and
    // again afterwards.
    if (window) {
      const float scale = DisplayScale();
      int ww = 1, wh = 1;
      SDL_GetWindowSize(window, &ww, &wh);
      // A drawable wider than the window in points means the system already enlarges the window;
      // growing it here too would apply the scale twice.
      const bool systemScales = OutputSize().x > ww;
      if (!systemScales && scale > 1.0f) {  // HiDPI screen without window scaling: grow
        w = static_cast<int>(w * scale);
        h = static_cast<int>(h * scale);
      }
    }
    SDL_Rect usable;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDisplayUsableBounds(std::max(0, display), &usable) == 0 && usable.w > 0 && usable.h > 0) {
      // One factor for both sides keeps the aspect, and the 1.0 keeps the window from growing. A
      // 720x1280 portrait size on a usable area of 1920x1200 gets s = 1140 / 1280 = 0.89 and
      // becomes 641x1140.
      const double s = std::min({1.0, 0.95 * usable.w / w, 0.95 * usable.h / h});
      w = std::max(1, static_cast<int>(w * s));
      h = std::max(1, static_cast<int>(h * s));
    }
  }
};

SdlWindowPresenter::SdlWindowPresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined where Impl is a complete type, which the unique_ptr needs in order to delete it.
SdlWindowPresenter::~SdlWindowPresenter() = default;

std::unique_ptr<SdlWindowPresenter> SdlWindowPresenter::Create(const Options& options, std::string* error) {
  if (!options.appId.empty()) {
    // Read by the video drivers when they start: the desktop matches the window to its launcher.
    ::setenv("SDL_VIDEO_X11_WMCLASS", options.appId.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.appId.c_str(), 0);
  }
  // Has to follow the environment settings above, since the drivers read them at start. Their
  // overwrite flag of 0 keeps values that are already set.
  if (!AcquireVideo(error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  int w = 0, h = 0;
  impl->SizeFor(false, w, h);
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!impl->window) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    ReleaseVideo();
    return nullptr;
  }
  // Sized for the display's scale now that the window knows its display, then shown.
  impl->SizeFor(false, w, h);
  SDL_SetWindowSize(impl->window, w, h);
  SDL_SetWindowPosition(impl->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_SetWindowMinimumSize(impl->window, 320, 180);
  if (options.fullscreen) SDL_SetWindowFullscreen(impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowWindow(impl->window);
  // Any other renderer name leaves the renderer null and so selects the window surface; a failed
  // accelerated renderer ends up there too.
  if (options.renderer == "accelerated") {
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!impl->renderer) log::Warning("window: no accelerated renderer (", SDL_GetError(), "); copying frames instead");
  }
  // Asked for only without a renderer, because SDL does not allow both on one window. Trying it
  // now lets Create report the failure instead of the first Present.
  if (!impl->renderer && !SDL_GetWindowSurface(impl->window)) {
    if (error) *error = std::string("cannot draw into the window: ") + SDL_GetError();
    return nullptr;  // Impl's destructor closes the window
  }
  // SDL reads this hint when a texture is created, so it has to be set before Present makes the
  // first one.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (!options.screenshotDir.empty()) {
    HeadlessPresenter::Options shots;
    shots.screenshotDir = options.screenshotDir;
    shots.every = options.screenshotEvery;
    impl->screenshots = std::make_unique<HeadlessPresenter>(shots);
  }
  return std::unique_ptr<SdlWindowPresenter>(new SdlWindowPresenter(std::move(impl)));
}

void SdlWindowPresenter::Prepare(Screen& screen) {
  // Only Portrait gets the 9:16 layout; every other orientation value is laid out as 16:9.
  const bool portrait = screen.orientation == ScreenOrientation::Portrait;
  // Resizing only on a change of layout lets a size chosen by the user survive the following
  // frames.
  if (portrait != impl_->portrait) {
    impl_->portrait = portrait;
    if (!fullscreen()) {  // full screen keeps the screen and letterboxes the turned picture
      int w = 0, h = 0;
      impl_->SizeFor(portrait, w, h);
      SDL_SetWindowSize(impl_->window, w, h);
      SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  // Measured after a possible turn. The Screen gets the picture's size, not the window's, so the
  // bars are no part of its coordinates.
  const Viewport v = viewport();
  screen.width = v.width;
  screen.height = v.height;
}

Vec2i SdlWindowPresenter::outputSize() const { return impl_->OutputSize(); }
SdlWindowPresenter::Viewport SdlWindowPresenter::viewport() const { return impl_->ViewportOf(impl_->OutputSize()); }

void SdlWindowPresenter::SetWindowSize(int width, int height) { SDL_SetWindowSize(impl_->window, width, height); }

void SdlWindowPresenter::SetFullscreen(bool on) {
  if (on == fullscreen()) return;
  // The DESKTOP variant covers the screen at its current resolution instead of switching the
  // display mode.
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    log::Warning("window: cannot ", on ? "enter" : "leave", " full screen: ", SDL_GetError());
}

bool SdlWindowPresenter::fullscreen() const {
  return (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// Replaces any earlier callback. It runs from PollEvents after F11; direct calls to SetFullscreen
// do not trigger it.
void SdlWindowPresenter::OnFullscreenToggled(std::function<void(bool)> callback) {
  impl_->onFullscreenToggled = std::move(callback);
}

void SdlWindowPresenter::SetIcon(const Image& icon) {
  if (icon.width() <= 0 || icon.height() <= 0) return;
  // The surface borrows the icon's pixels, hence the const_cast, and is freed before this method
  // returns.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.data()), icon.width(), icon.height(),
                                                      32, static_cast<int>(icon.stride()), SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(impl_->window, s);  // copied by SDL
  SDL_FreeSurface(s);
}

void SdlWindowPresenter::SetTitle(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

bool SdlWindowPresenter::minimized() const {
  return (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

int SdlWindowPresenter::refreshRate() const {
  SDL_DisplayMode mode{};
  // SDL reports 0 for an unspecified rate; the fallback keeps the result positive.
  if (SDL_GetWindowDisplayMode(impl_->window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

float SdlWindowPresenter::displayScale() const { return impl_->DisplayScale(); }

void SdlWindowPresenter::Present(const FrameBuffer& frame) {
  Impl& d = *impl_;
  if (minimized()) return;  // nothing to show; screenshots of hidden frames are not taken
  // Comes after the minimized check, so skipped frames are not counted.
  ++presented_;
  const Vec2i out = outputSize();
  const Viewport v = d.ViewportOf(out);
  // The casts keep the low byte of each shift: 0x2b1f63 splits into red 0x2b, green 0x1f and blue
  // 0x63.
  const Uint8 br = static_cast<Uint8>(d.options.barColor >> 16), bg = static_cast<Uint8>(d.options.barColor >> 8),
              bb = static_cast<Uint8>(d.options.barColor);
  if (!d.renderer) {
    // The frame is drawn at the picture's size: one copy into the window, then out to the
    // screen. Around a resize the sizes can differ for a frame; that one is scaled.
    SDL_Surface* target = SDL_GetWindowSurface(d.window);
    // The surface is fetched again for each frame because SDL invalidates it when the window is
    // resized.
    if (!target) {
      log::Error("window: no window surface: ", SDL_GetError());
      return;
    }
    // Laid out from the surface's own size rather than from `out`, so the row copies below match
    // the memory they write to.
    const Viewport tv = d.ViewportOf({target->w, target->h});
    if (tv.width != target->w || tv.height != target->h) {
      // Bars: the window's whole surface, the picture then covers its part.
      SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, br, bg, bb));
    }
    // Copying rows as they are needs equal sizes and the same 32-bit layout; RGB888 differs from
    // ARGB8888 only in that its top byte is unused.
    const bool direct = tv.width == frame.width() && tv.height == frame.height() &&
                        (target->format->format == SDL_PIXELFORMAT_RGB888 ||
                         target->format->format == SDL_PIXELFORMAT_ARGB8888);
    if (direct) {
      SDL_LockSurface(target);
      auto* base = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(tv.y) * target->pitch +
                   static_cast<size_t>(tv.x) * 4;
      // Row by row, because the two pitches can differ and the window's rows may also hold bars.
      for (int y = 0; y < frame.height(); ++y)
        std::memcpy(base + static_cast<size_t>(y) * target->pitch, frame.data() + static_cast<size_t>(y) * frame.stride(),
                    static_cast<size_t>(frame.width()) * 4);
      SDL_UnlockSurface(target);
    } else {
      SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.data()), frame.width(),
                                                            frame.height(), 32, frame.stride(), SDL_PIXELFORMAT_ARGB8888);
      if (src) {
        // SDL blends surfaces that have an alpha channel by default, which would mix translucent
        // frame pixels with what the target already holds.
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        SDL_Rect dst{tv.x, tv.y, tv.width, tv.height};
        SDL_BlitScaled(src, nullptr, target, &dst);
        SDL_FreeSurface(src);
      }
    }
    SDL_UpdateWindowSurface(d.window);
    // Screenshots get the frame itself, without bars or scaling.
    if (d.screenshots) d.screenshots->Present(frame);
    return;
  }
  // The texture is reused while the frame size stays the same. After a failed creation it is null,
  // so the next frame tries again.
  if (!d.texture || d.textureW != frame.width() || d.textureH != frame.height()) {
    if (d.texture) SDL_DestroyTexture(d.texture);
    d.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width(),
                                  frame.height());
    d.textureW = frame.width();
    d.textureH = frame.height();
    if (!d.texture) {
      log::Error("window: cannot create the frame texture: ", SDL_GetError());
      return;
    }
  }
  SDL_UpdateTexture(d.texture, nullptr, frame.data(), frame.stride());
  SDL_SetRenderDrawColor(d.renderer, br, bg, bb, 255);
  // Clears the whole window, not just the bars, since the back buffer's content is undefined after
  // a present.
  SDL_RenderClear(d.renderer);
  const SDL_Rect dst{v.x, v.y, v.width, v.height};
  SDL_RenderCopy(d.renderer, d.texture, nullptr, &dst);
  SDL_RenderPresent(d.renderer);
  if (d.screenshots) d.screenshots->Present(frame);
}

void SdlWindowPresenter::PollEvents(InputSystem& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        input.Push(QuitRequested{});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Drops mouse events made from touches even when the video system was already running and
        // AcquireVideo set no hints; the finger events below carry the same touch.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // Left is 0, right is 1, and every other button, middle and side buttons alike, becomes 2.
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        const Vec2 p = impl_->ToScreen(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN)
          input.Push(MouseDown{b, p});
        else
          input.Push(MouseUp{b, p});
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) input.Push(MouseMove{impl_->ToScreen(e.motion.x, e.motion.y)});
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
          // FLIPPED means the system has reversed the values for natural scrolling; the factor of
          // -1 turns them back.
          const float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
          input.Push(MouseWheel{{e.wheel.preciseX * dir, e.wheel.preciseY * dir}});
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions are fractions of the window, so they scale straight to drawable pixels
        // and skip the step from points to pixels in ToScreen.
        const Vec2i size = outputSize();
        const Vec2 p = impl_->FromPixels(e.tfinger.x * static_cast<float>(size.x), e.tfinger.y * static_cast<float>(size.y));
        const int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
          input.Push(TouchDown{id, p});
        else if (e.type == SDL_FINGERMOTION)
          input.Push(TouchMove{id, p});
        else
          input.Push(TouchUp{id, p, false});
        break;
      }
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F11) {  // the window's own key: full screen on and off
          // A held key sends repeats, which would flip the mode over and over. They are swallowed
          // too, and the callback gets the mode actually reached, as the switch can fail.
          if (e.key.repeat == 0) {
            SetFullscreen(!fullscreen());
            if (impl_->onFullscreenToggled) impl_->onFullscreenToggled(fullscreen());
          }
          break;
        }
        input.Push(KeyDown{MapKey(e.key.keysym.sym), e.key.repeat != 0});
        break;
      case SDL_KEYUP:
        input.Push(KeyUp{MapKey(e.key.keysym.sym)});
        break;
      case SDL_TEXTINPUT:
        input.Push(TextInput{e.text.text});
        break;
      case SDL_WINDOWEVENT:
        // Sent for resizes by the user and by SDL calls alike. The event carries the picture's
        // size, matching what Prepare writes to the Screen.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          const Viewport v = viewport();
          input.Push(WindowResized{v.width, v.height});
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          input.Push(FocusChanged{true});
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          input.Push(FocusChanged{false});
        }
        break;
      default:
        break;
    }
  }
}

std::string SdlWindowPresenter::rendererName() const {
  if (!impl_->renderer) return "window surface";
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(impl_->renderer, &info) != 0) return {};
  return info.name ? info.name : "";
}

SdlWindowPresenter::WindowState SdlWindowPresenter::windowState() const {
  // Both fields come from one read of the flags, so they describe the same moment.
  const Uint32 flags = SDL_GetWindowFlags(impl_->window);
  return {(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0, (flags & SDL_WINDOW_INPUT_FOCUS) != 0};
}

Image SdlWindowPresenter::ReadBack() const {
  const Vec2i size = outputSize();  // the whole window, bars included
  Image img(size.x, size.y);
  if (!impl_->renderer) {
    SDL_Surface* s = SDL_GetWindowSurface(impl_->window);
    // ABGR8888 lays the bytes out as R, G, B, A on little-endian machines, the order Image uses. A
    // failure returns an empty image.
    if (!s || SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ABGR8888,
                                img.data(), static_cast<int>(img.stride())) != 0)
      return {};
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.row(y)[x * 4 + 3] = 255;  // the window is opaque
    return img;
  }
  if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, img.data(), static_cast<int>(img.stride())) != 0)
    return {};
  return img;
}

}  // namespace pp

#pragma once
// Owning handles for SDL objects, so that every exit path frees what it made.
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace engine::sdl {

struct SdlDeleter {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
  void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(TTF_Font* p) const { TTF_CloseFont(p); }
  void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
};

/// An owned window; destroyed with the handle.
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
/// An owned renderer; destroy its textures first.
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
/// An owned texture of one renderer.
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
/// An owned surface.
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;
/// An owned font at one size.
using FontPtr = std::unique_ptr<TTF_Font, SdlDeleter>;
/// An open game controller.
using ControllerPtr = std::unique_ptr<SDL_GameController, SdlDeleter>;

}  // namespace engine::sdl

package org.ironwake.game;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's own, loading the game's native libraries. libmain.so is the game
 * (built with IRONWAKE_MAIN_LIBRARY=ON), whose SDL_main SDLActivity calls.
 */
public class IronwakeActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {
            "c++_shared",
            "SDL2",
            "SDL2_image",
            "SDL2_mixer",
            "SDL2_ttf",
            "box2d",
            "main"
        };
    }
}

# The front end's components: loading screen, scene set-up, home menu, victory captions, floating
# message and text gradient. Absolute paths, so that the list works from whichever CMakeLists
# includes it (the game library, the front-end tests).
set(IRONWAKE_FRONTEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComBoScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeUI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InitSets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartGame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VictoryUI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgText.cpp
)

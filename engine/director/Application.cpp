/*
 * Ties the default background and foreground handling to the director's frame loop.
 */
#include "engine/director/Application.h"

#include "engine/director/Director.h"

namespace eng {

void Application::onEnterBackground() { Director::get().stopAnimation(); }
void Application::onEnterForeground() { Director::get().startAnimation(); }

}  // namespace eng

#include "Classes/Prologue.h"

#include "Classes/SceneFactory.h"

kumo::Scene* Prologue::createScene() { return SceneFactory::createScene<Prologue>(); }

Prologue* Prologue::create() { return SceneFactory::createLayer<Prologue>(); }

bool Prologue::init() { return Layer::init(); }

void Prologue::onEnterTransitionDidFinish() {
    Common::onEnterTransitionDidFinish();
    // The story's pages are not told yet: the game goes on to the home screen, from the
    // next frame, once this scene has taken over from the transition.
    scheduleOnce(static_cast<kumo::SEL_SCHEDULE>(&Prologue::moveOn), 0);
}

void Prologue::moveOn(float /*dt*/) { goHome(1.5f); }

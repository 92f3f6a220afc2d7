/*
 * Makes the class tab by passing kTabClass to the screen set-up it inherits from Common.
 */
#include "Classes/ClassScene.h"

#include "Classes/SceneFactory.h"

kumo::Scene* ClassScene::createScene() { return SceneFactory::createScene<ClassScene>(); }

ClassScene* ClassScene::create() { return SceneFactory::createLayer<ClassScene>(); }

bool ClassScene::init() { return initTabScreen(kTabClass); }

void ClassScene::onEnterTransitionDidFinish() { Common::onEnterTransitionDidFinish(); }

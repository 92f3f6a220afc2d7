/*
 * Makes the home tab by passing kTabHome to the set-up it inherits from Common.
 */
#include "Classes/MainScene.h"

#include "Classes/SceneFactory.h"

kumo::Scene* MainScene::createScene() { return SceneFactory::createScene<MainScene>(); }

MainScene* MainScene::create() { return SceneFactory::createLayer<MainScene>(); }

bool MainScene::init() { return initTabScreen(kTabHome); }

void MainScene::onEnterTransitionDidFinish() { Common::onEnterTransitionDidFinish(); }

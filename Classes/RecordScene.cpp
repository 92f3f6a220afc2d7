/*
 * Makes the record tab by passing kTabRecord to the screen set-up it inherits from Common.
 */
#include "Classes/RecordScene.h"

#include "Classes/SceneFactory.h"

kumo::Scene* RecordScene::createScene() { return SceneFactory::createScene<RecordScene>(); }

RecordScene* RecordScene::create() { return SceneFactory::createLayer<RecordScene>(); }

bool RecordScene::init() { return initTabScreen(kTabRecord); }

void RecordScene::onEnterTransitionDidFinish() { Common::onEnterTransitionDidFinish(); }

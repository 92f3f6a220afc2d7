/*
 * Makes the shop tab by passing kTabShop to the set-up it inherits from Common.
 */
#include "Classes/ShopScene.h"

#include "Classes/SceneFactory.h"

kumo::Scene* ShopScene::createScene() { return SceneFactory::createScene<ShopScene>(); }

ShopScene* ShopScene::create() { return SceneFactory::createLayer<ShopScene>(); }

bool ShopScene::init() { return initTabScreen(kTabShop); }

void ShopScene::onEnterTransitionDidFinish() { Common::onEnterTransitionDidFinish(); }

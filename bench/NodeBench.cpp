#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/scene/nodes/Node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr int kDepth = 10;

/// A node that queues one command per draw, as every drawing node does.
class QueueingNode : public kumo::Node {
public:
    static QueueingNode* create() {
        auto* node = new QueueingNode();
        node->init();
        node->autorelease();
        return node;
    }

    void draw(kumo::Renderer* renderer, const kumo::Mat4& /*transform*/, std::uint32_t /*flags*/) override {
        _command.init(_globalZOrder);
        renderer->addCommand(&_command);
    }

private:
    QueueingNode() { _command.func = [] {}; }

    kumo::CustomCommand _command;
};

enum Shape { FLAT = 0, DEEP = 1 };
enum Change { NOTHING = 0, ROOT_MOVES = 1, EVERY_NODE_MOVES = 2 };

/// 10,000 nodes under one root: all its children (flat), or chains 10 nodes deep.
kumo::Node* buildTree(Shape shape, std::vector<kumo::Node*>* nodes) {
    kumo::Node* root = QueueingNode::create();
    root->retain();
    for (int i = 0; i < kNodes; ++i) {
        kumo::Node* node = QueueingNode::create();
        node->setPosition(static_cast<float>(i % 97), static_cast<float>(i % 89));
        node->setRotation(static_cast<float>(i % 7));
        node->setScale(1.0f + static_cast<float>(i % 3) * 0.1f);
        // Deep: every tenth node starts a new chain at the root.
        kumo::Node* parent = (shape == DEEP && i % kDepth != 0) ? nodes->back() : root;
        parent->addChild(node, i % 5 - 2);
        nodes->push_back(node);
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

// One frame's scene work: the visit of the tree, queueing every node's command, and the
// renderer emptying its queues (no GL context here, so nothing is drawn).
void BM_NodeVisitAndQueue(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto change = static_cast<Change>(state.range(1));
    kumo::Director::getInstance();  // the nodes share its services
    kumo::Renderer renderer;
    std::vector<kumo::Node*> nodes;
    kumo::Node* root = buildTree(shape, &nodes);
    root->visit(&renderer, kumo::Mat4::IDENTITY, 0);  // lays the tree out once
    renderer.render();

    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset == 0.0f ? 1.0f : 0.0f;
        if (change == ROOT_MOVES) {
            root->setPosition(offset, 0.0f);
        } else if (change == EVERY_NODE_MOVES) {
            for (kumo::Node* node : nodes) {
                node->setPositionY(node->getPositionY() + (offset - 0.5f));
            }
        }
        root->visit(&renderer, kumo::Mat4::IDENTITY, 0);
        renderer.render();
    }
    state.SetItemsProcessed(state.iterations() * (kNodes + 1));
    root->release();
}
BENCHMARK(BM_NodeVisitAndQueue)
    ->ArgNames({"deep", "change"})
    ->ArgsProduct({{FLAT, DEEP}, {NOTHING, ROOT_MOVES, EVERY_NODE_MOVES}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

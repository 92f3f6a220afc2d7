/*
 * Checks the matrices a node derives from its position, anchor, scale, rotation and skew, and how
 * they are cached, inverted and handed down a visit. Expected numbers are worked out by hand or
 * come from a second route to the same matrix, such as a fresh node or a full product. Because
 * matrices are built on request and kept, tests often read one before changing the node, so that a
 * stale copy would be noticed. Elements are stored by column: m[0] and m[1] hold where the x axis
 * goes, m[4] and m[5] the y axis, and m[12] to m[14] the translation.
 */
#include "kumo/scene/nodes/Node.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kumo::Mat4;
using kumo::Node;
using kumo::Size;
using kumo::Vec2;
using kumo::Vec3;

// Used where sines, inverses or long products round. Between 256 and 512 neighbouring floats are
// about 3.05e-5 apart, so this leaves room for some three steps. Tests that demand identical
// arithmetic compare exactly instead.
constexpr float kTolerance = 1e-4f;

/// A node that records, for each draw, the flags it was given and the director's top
/// model-view matrix at that moment.
class FlagNode : public Node {
public:
    // Same steps as the library's own create(): init, then autorelease, so the node lives until
    // the pool is emptied unless something else holds it.
    static FlagNode* create() {
        auto* node = new FlagNode();
        node->init();
        node->autorelease();
        return node;
    }

    // Draws nothing. The top of the matrix stack has to be read here, because the visit takes its
    // entry off again once the node is done.
    void draw(kumo::Renderer*, const Mat4& transform, std::uint32_t flags) override {
        drawnFlags.push_back(flags);
        drawnTransform = transform;
        stackTop = kumo::Director::getInstance()->getMatrix(kumo::Director::MatrixStackType::MODELVIEW);
    }

    /// The flags of the draws since the last call.
    std::vector<std::uint32_t> takeFlags() {
        // The swap leaves the record empty for the next visit. An empty result thus means that the
        // node was not drawn, while a single 0 means that it was drawn with nothing changed.
        std::vector<std::uint32_t> taken;
        taken.swap(drawnFlags);
        return taken;
    }

    std::vector<std::uint32_t> drawnFlags;
    Mat4 drawnTransform;
    Mat4 stackTop;
};

class NodeTransformTest : public ::testing::Test {
protected:
    // Nodes made by a test are released before the next one starts.
    void TearDown() override { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The anchor is a fraction of the size: {0.5, 0.5} with a size of {20, 10} is the point (10,
    // 5).
    static Node* makeNode(Vec2 position, Vec2 anchor, Size size, float scale = 1.0f) {
        Node* node = Node::create();
        node->setPosition(position);
        node->setAnchorPoint(anchor);
        node->setContentSize(size);
        node->setScale(scale, scale);
        return node;
    }

    // Takes a point of the z = 0 plane and drops the depth of the result, so tilted matrices are
    // compared only in x and y.
    static Vec2 apply(const Mat4& m, Vec2 point) {
        Vec3 p(point.x, point.y, 0.0f);
        m.transformPoint(&p);
        return Vec2(p.x, p.y);
    }

    static void expectNear(Vec2 actual, Vec2 expected, const std::string& what) {
        EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    }

    // Visits the node as the top of a tree. With the identity as parent matrix, its model-view
    // matrix equals its local one.
    static void visit(Node* root) { root->visit(nullptr, Mat4::IDENTITY, 0); }
};

// The local matrix, worked out by hand

TEST_F(NodeTransformTest, ScaledNodeAroundItsAnchor) {
    Node* node = makeNode({100, 50}, {0.5f, 0.5f}, {20, 10}, 2.0f);
    const Mat4& m = node->getNodeToParentTransform();
    // The anchor (10, 5) doubled is (20, 10), taken off the position.
    EXPECT_FLOAT_EQ(m.m[12], 80.0f);
    EXPECT_FLOAT_EQ(m.m[13], 40.0f);
    EXPECT_FLOAT_EQ(m.m[14], 0.0f);
    for (int i : {0, 5}) {
        EXPECT_FLOAT_EQ(m.m[i], 2.0f);
    }
    EXPECT_FLOAT_EQ(m.m[10], 1.0f);
    EXPECT_FLOAT_EQ(m.m[15], 1.0f);

    // Ignoring the anchor adds (10, 5) to the translation: 80 + 10 = 90 and 40 + 5 = 45. Only
    // without scaling do the two corrections cancel, which the next step shows.
    node->ignoreAnchorPointForPosition(true);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 90.0f) << "the unscaled anchor is added back";
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 45.0f);
    // At scale 1 the amount taken off is (10, 5) as well, so the translation is the position
    // again: 100 - 10 + 10 and 50 - 5 + 5.
    node->setScale(1.0f);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 100.0f) << "the origin sits at the position";
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 50.0f);
}

TEST_F(NodeTransformTest, RotationTurnsClockwiseOnScreen) {
    Node* node = Node::create();
    node->setRotation(90.0f);
    // The first column holds the image of the x axis, (0, -1), and the second that of the y axis,
    // (1, 0): a positive angle, given in degrees, turns x towards negative y.
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_NEAR(m.m[0], 0.0f, kTolerance);
    EXPECT_NEAR(m.m[1], -1.0f, kTolerance);
    EXPECT_NEAR(m.m[4], 1.0f, kTolerance);
    EXPECT_NEAR(m.m[5], 0.0f, kTolerance);
    expectNear(apply(m, {1, 0}), {0, -1}, "x axis turns down");
}

// The sine and cosine are kept between changes: whatever came before, the matrix is the one
// a node given the final values at once computes, to the bit.
TEST_F(NodeTransformTest, KeptSinesAndCosinesFollowEveryChangeOfAngle) {
    // `history` takes a node through several changes, and `finalValues` sets only the end state on
    // a fresh one. The matrix reads inside some histories force a rebuild halfway, so that sines
    // and cosines of an earlier angle are really there to go stale.
    struct Case {
        const char* label;
        void (*history)(Node* node);
        void (*finalValues)(Node* node);
    };
    const Case cases[] = {
        {"turned, then moved", [](Node* n) { n->setRotation(30); n->setPosition({5, 7}); },
         [](Node* n) { n->setRotation(30); n->setPosition({5, 7}); }},
        {"turned away and back", [](Node* n) { n->setRotation(30); n->getNodeToParentTransform(); n->setRotation(45);
                                               n->getNodeToParentTransform(); n->setRotation(30); },
         [](Node* n) { n->setRotation(30); }},
        {"one skew angle changed", [](Node* n) { n->setRotation(30); n->getNodeToParentTransform();
                                                 n->setRotationSkewY(60); },
         [](Node* n) { n->setRotationSkewX(30); n->setRotationSkewY(60); }},
        {"skew angles made equal", [](Node* n) { n->setRotationSkewX(20); n->setRotationSkewY(70);
                                                 n->getNodeToParentTransform(); n->setRotationSkewY(20); },
         [](Node* n) { n->setRotation(20); }},
        {"turned back to none", [](Node* n) { n->setRotation(90); n->getNodeToParentTransform(); n->setRotation(0); },
         [](Node*) {}},
        {"a turn of minus zero", [](Node* n) { n->setRotation(-0.0f); }, [](Node*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* changed = makeNode({1, 2}, {0.5f, 0.5f}, {20, 10}, 1.5f);
        // Builds the matrix before the history starts, so even the first change meets a filled
        // cache.
        changed->getNodeToParentTransform();
        c.history(changed);
        Node* fresh = makeNode({1, 2}, {0.5f, 0.5f}, {20, 10}, 1.5f);
        c.finalValues(fresh);
        const Mat4& expected = fresh->getNodeToParentTransform();
        const Mat4& actual = changed->getNodeToParentTransform();
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(actual.m[i], expected.m[i]) << "element " << i;
            // Compared apart from the value because 0.0 == -0.0 is true. The cases that end at an
            // angle of zero or minus zero could differ in nothing but a sign.
            EXPECT_EQ(std::signbit(actual.m[i]), std::signbit(expected.m[i])) << "sign of element " << i;
        }
    }
}

TEST_F(NodeTransformTest, SkewWithAnAnchorIsCorrectedByTheSkewedColumns) {
    // With no position or scale in play, the translation comes from the skewed anchor alone.
    Node* node = makeNode({0, 0}, {0.5f, 0.5f}, {20, 10});
    node->setSkewX(45.0f);
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_NEAR(m.m[1], 1.0f, kTolerance) << "tan 45";
    // The x axis gains 1 in y and the y axis is unchanged, so the anchor (10, 5) goes to (10, 5 +
    // 10) = (10, 15).
    EXPECT_NEAR(m.m[4], 0.0f, kTolerance);
    // The skewed anchor (10, 15) is taken off: (-10, -15).
    EXPECT_NEAR(m.m[12], -10.0f, kTolerance);
    EXPECT_NEAR(m.m[13], -15.0f, kTolerance);
}

// The anchor, 0.25 * 40 = 10 and 0.75 * 60 = 45, must land on (120, -40) whatever else is set.
// This ties the anchor correction to every other property without spelling out a matrix for each.
TEST_F(NodeTransformTest, AnchorPointLandsOnThePositionWhateverTheTransform) {
    struct Case {
        const char* what;
        float scaleX, scaleY, rotation, rotationSkewY, skewX, skewY;
        Vec3 rotation3D;
    };
    const Case cases[] = {
        {"plain", 1, 1, 0, 0, 0, 0, {0, 0, 0}},
        {"scaled", 3, 0.5f, 0, 0, 0, 0, {0, 0, 0}},
        {"rotated", 1, 1, 30, 30, 0, 0, {0, 0, 0}},
        {"rotational skew", 2, 1, 10, 40, 0, 0, {0, 0, 0}},
        {"skewed", 1.5f, 2, 0, 0, 20, -15, {0, 0, 0}},
        {"everything", 1.5f, 0.7f, 25, 25, 10, 5, {0, 0, 0}},
        {"about x and y", 1, 1, 0, 0, 0, 0, {30, 45, 0}},
    };
    for (const Case& c : cases) {
        Node* node = makeNode({120, -40}, {0.25f, 0.75f}, {40, 60});
        node->setScale(c.scaleX, c.scaleY);
        // Either the 3D rotation or the pair of skew angles is set, not both, so that one setter
        // does not undo the other.
        if (c.rotation3D.x != 0 || c.rotation3D.y != 0) {
            node->setRotation3D(c.rotation3D);
        } else {
            node->setRotationSkewX(c.rotation);
            node->setRotationSkewY(c.rotationSkewY);
        }
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        expectNear(apply(node->getNodeToParentTransform(), node->getAnchorPointInPoints()), {120, -40}, c.what);
    }
}

TEST_F(NodeTransformTest, AdditionalTransformAppliesFirstInNodeSpace) {
    Node* node = Node::create();
    node->setPosition(10, 0);
    node->setScale(2.0f);
    Mat4 shift;
    shift.translate(5, 0, 0);
    // The origin is first shifted to (5, 0), doubled to (10, 0) and then moved by 10 to (20, 0).
    // Applied last instead, the shift would give (15, 0).
    node->setAdditionalTransform(&shift);
    expectNear(apply(node->getNodeToParentTransform(), {0, 0}), {20, 0}, "shifted, then scaled and moved");
    // Null takes the extra matrix out again, and the node's own values count alone.
    node->setAdditionalTransform(nullptr);
    expectNear(apply(node->getNodeToParentTransform(), {0, 0}), {10, 0}, "no longer used");
}

// Staleness of the caches

TEST_F(NodeTransformTest, DepthAloneReachesTheMatrix) {
    Node* node = Node::create();
    node->setPosition(7, 8);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], 0.0f);  // cached now

    // x and y are the same as before, so only the depth can mark the cached matrix as stale.
    node->setPosition3D(Vec3(7, 8, 5));
    EXPECT_FLOAT_EQ(node->getPositionZ(), 5.0f);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], 5.0f);
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 0.0f) << "the 3D position leaves the global z order alone";
    visit(node);
    EXPECT_FLOAT_EQ(node->getModelViewTransform().m[14], 5.0f);

    // Unlike the 3D setter above, this one also writes the global z order, so it can change the
    // drawing order.
    node->setPositionZ(-2);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], -2.0f);
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), -2.0f);
}

TEST_F(NodeTransformTest, InverseFollowsEveryChangeOfTheTransform) {
    Node* node = Node::create();
    node->setPosition(10, 20);
    // Reading the inverse fills its cache; each later step changes the node and must get a new
    // one.
    expectNear(apply(node->getParentToNodeTransform(), {10, 20}), {0, 0}, "first inverse");

    node->setPosition(30, 40);  // the matrix is stale and not yet rebuilt
    expectNear(apply(node->getParentToNodeTransform(), {30, 40}), {0, 0}, "after a move");

    node->setScale(2.0f);
    // Taking the position off (32, 44) leaves (2, 4), and halving that gives (1, 2).
    expectNear(apply(node->getParentToNodeTransform(), {32, 44}), {1, 2}, "after a scale");

    Mat4 given;
    given.translate(-5, 6, 0);
    // Replaces the matrix that position and scale would give, and the inverse must be taken from
    // the given one.
    node->setNodeToParentTransform(given);
    expectNear(apply(node->getParentToNodeTransform(), {-5, 6}), {0, 0}, "after a matrix was set");
    expectNear(apply(node->getNodeToParentTransform(), {0, 0}), {-5, 6}, "the given matrix is kept");
}

TEST_F(NodeTransformTest, CollapsedNodeHasNoInverseAndContainsNoPoint) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setContentSize(Size(50, 50));
    // A scale of 0 leaves the matrix with a determinant of 0, so there is nothing to invert.
    child->setScale(0.0f);

    const Mat4& inverse = child->getParentToNodeTransform();
    EXPECT_TRUE(std::isnan(inverse.m[0]));
    const Vec2 local = child->convertToNodeSpace(Vec2(10, 10));
    // Comparisons with NaN are false, so a range test fails for such a point. An identity in place
    // of the missing inverse would have turned it into (10, 10), inside the rectangle.
    EXPECT_FALSE(kumo::Rect(0, 0, 50, 50).containsPoint(local)) << "a collapsed button takes no touch";

    // The unusable inverse must not stay in the cache once the node has a size again.
    child->setScale(1.0f);
    expectNear(child->convertToNodeSpace(Vec2(10, 10)), {10, 10}, "back to normal");
}

TEST_F(NodeTransformTest, TinyMovesAreIgnored) {
    FlagNode* node = FlagNode::create();
    // Uses up the flags of the first visit, so those read later belong to the moves.
    visit(node);
    node->takeFlags();

    // The limit for a move lies between 1e-8 and 1e-3. An ignored move is not stored either: the
    // position still reads 0 and the next draw gets no flag.
    node->setPosition(1e-8f, -1e-8f);
    EXPECT_EQ(node->getPosition().x, 0.0f);
    EXPECT_EQ(node->getPosition().y, 0.0f);
    visit(node);
    EXPECT_EQ(node->takeFlags(), (std::vector<std::uint32_t>{0}));

    node->setPosition(1e-3f, 0.0f);
    visit(node);
    EXPECT_EQ(node->takeFlags(), (std::vector<std::uint32_t>{Node::FLAGS_TRANSFORM_DIRTY}));
}

// World space

TEST_F(NodeTransformTest, WorldConversionsByHand) {
    Node* parent = makeNode({100, 100}, {0, 0}, {10, 10}, 2.0f);
    Node* child = makeNode({10, 10}, {0, 0}, {4, 4});
    parent->addChild(child);

    // By hand: (1, 1) in the child is (11, 11) in its parent, which doubles it to (22, 22) and
    // adds (100, 100).
    expectNear(child->convertToWorldSpace({1, 1}), {122, 122}, "to world");
    expectNear(child->convertToNodeSpace({122, 122}), {1, 1}, "to node");

    // The affine versions have to agree with the matrix ones above in both directions.
    const kumo::AffineTransform affine = child->getNodeToWorldAffineTransform();
    expectNear(kumo::PointApplyAffineTransform({1, 1}, affine), {122, 122}, "affine to world");
    expectNear(kumo::PointApplyAffineTransform({122, 122}, child->getWorldToNodeAffineTransform()), {1, 1},
               "affine to node");
}

TEST_F(NodeTransformTest, WorldConversionsRoundTripThroughADeepTree) {
    Node* root = makeNode({50, -20}, {0.5f, 0.5f}, {100, 80}, 1.5f);
    root->setRotation(20);
    Node* middle = makeNode({30, 40}, {0.2f, 0.7f}, {60, 30});
    middle->setSkewX(12);
    middle->setScale(0.8f, 1.3f);
    // An anchor on a corner, one skew angle and the ignored anchor put the less usual parts of the
    // local matrix into the chain.
    Node* leaf = makeNode({-5, 15}, {1, 0}, {10, 10});
    leaf->setRotationSkewY(-35);
    leaf->ignoreAnchorPointForPosition(true);
    root->addChild(middle);
    middle->addChild(leaf);

    // A round trip only shows that the two conversions undo each other; it would also hold for a
    // wrong matrix and its inverse. The product further down checks the matrix itself.
    for (Vec2 point : {Vec2(0, 0), Vec2(13, -7), Vec2(200, 350)}) {
        expectNear(leaf->convertToWorldSpace(leaf->convertToNodeSpace(point)), point, "world round trip");
        expectNear(leaf->convertToNodeSpace(leaf->convertToWorldSpace(point)), point, "node round trip");
    }
    // The world matrix is the product of the local ones, root first.
    Mat4 product = root->getNodeToParentTransform();
    product.multiply(middle->getNodeToParentTransform());
    product.multiply(leaf->getNodeToParentTransform());
    const Mat4 world = leaf->getNodeToWorldTransform();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(world.m[i], product.m[i], kTolerance) << i;
    }
}

TEST_F(NodeTransformTest, BoundingBoxIsTheContentInTheParentsSpace) {
    Node* node = makeNode({100, 50}, {0.5f, 0.5f}, {20, 10}, 2.0f);
    const kumo::Rect box = node->getBoundingBox();
    // The anchor sits at (100, 50) and the doubled content is 40 by 20, so the box starts at 100 -
    // 20 = 80 and 50 - 10 = 40.
    EXPECT_FLOAT_EQ(box.origin.x, 80.0f);
    EXPECT_FLOAT_EQ(box.origin.y, 40.0f);
    EXPECT_FLOAT_EQ(box.size.width, 40.0f);
    EXPECT_FLOAT_EQ(box.size.height, 20.0f);

    node->setRotation(90);
    const kumo::Rect turned = node->boundingBox();
    // A quarter turn about the centre swaps the sides to 20 by 40, so the box starts at 100 - 10 =
    // 90 and 50 - 20 = 30.
    EXPECT_NEAR(turned.size.width, 20.0f, kTolerance);
    EXPECT_NEAR(turned.size.height, 40.0f, kTolerance);
    EXPECT_NEAR(turned.origin.x, 90.0f, kTolerance);
    EXPECT_NEAR(turned.origin.y, 30.0f, kTolerance);
}

// Visits

TEST_F(NodeTransformTest, VisitFlagsCarryChangesDownTheTree) {
    FlagNode* parent = FlagNode::create();
    FlagNode* child = FlagNode::create();
    parent->addChild(child);
    visit(parent);
    EXPECT_EQ(parent->takeFlags(), (std::vector<std::uint32_t>{3})) << "the first visit lays everything out";
    EXPECT_EQ(child->takeFlags(), (std::vector<std::uint32_t>{3}));

    // The visit before must have cleared what it reported, or an unchanged tree would be laid out
    // again on every frame.
    visit(parent);
    EXPECT_EQ(parent->takeFlags(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(child->takeFlags(), (std::vector<std::uint32_t>{0}));

    // The child was not touched, but its model-view matrix contains its parent's, so the flag has
    // to reach it and its translation becomes 5.
    parent->setPosition(5, 5);
    visit(parent);
    EXPECT_EQ(parent->takeFlags(), (std::vector<std::uint32_t>{Node::FLAGS_TRANSFORM_DIRTY}));
    EXPECT_EQ(child->takeFlags(), (std::vector<std::uint32_t>{Node::FLAGS_TRANSFORM_DIRTY}));
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 5.0f);

    parent->setContentSize(Size(10, 10));
    visit(parent);
    const std::vector<std::uint32_t> both{Node::FLAGS_TRANSFORM_DIRTY | Node::FLAGS_CONTENT_SIZE_DIRTY};
    EXPECT_EQ(parent->takeFlags(), both) << "a new size moves the anchor too";
    EXPECT_EQ(child->takeFlags(), both);

    // Flags travel down only. The parent, whose matrix does not depend on the child, is drawn with
    // 0.
    child->setRotation(90);
    visit(parent);
    EXPECT_EQ(parent->takeFlags(), (std::vector<std::uint32_t>{0})) << "a child's change stays with it";
    EXPECT_EQ(child->takeFlags(), (std::vector<std::uint32_t>{Node::FLAGS_TRANSFORM_DIRTY}));
}

// The traversal's model-view matrix is the parent's times the node's own, whichever way the
// node's own was built (a node that only moves, turns and scales in the plane takes a
// shorter product): every element equals the full product's.
TEST_F(NodeTransformTest, ModelViewIsTheParentsTimesTheNodesOwnForEveryKindOfNode) {
    struct Case {
        const char* label;
        void (*shape)(Node* node);
    };
    // Static because the shapes below are plain function pointers: a lambda that becomes one
    // cannot capture, but it may name a static variable.
    static const Mat4 shift = [] {
        Mat4 m;
        m.translate(5, -2, 1);
        return m;
    }();
    const Case cases[] = {
        {"moved", [](Node* n) { n->setPosition({12.5f, -3}); }},
        {"turned and scaled about an anchor",
         [](Node* n) { n->setRotation(33); n->setScale(1.5f, 0.75f); n->setAnchorPoint({0.25f, 0.5f}); }},
        {"turned with rotational skew", [](Node* n) { n->setRotationSkewX(10); n->setRotationSkewY(40); }},
        {"skewed", [](Node* n) { n->setSkewX(15); }},
        {"tilted in 3D", [](Node* n) { n->setRotation3D({20, 0, 10}); }},
        {"at a depth, scaled in depth", [](Node* n) { n->setPositionZ(4); n->setScaleZ(2); }},
        {"with an additional transform", [](Node* n) { n->setRotation(60); n->setAdditionalTransform(&shift); }},
        {"ignoring its anchor", [](Node* n) { n->ignoreAnchorPointForPosition(true); n->setRotation(45); }},
    };
    Mat4 tilted;
    Mat4::createRotationX(0.3f, &tilted);
    tilted.translate(40, 10, -6);
    Mat4 perspective;
    // A perspective parent has a last row other than 0, 0, 0, 1, so a shorter product that took
    // that row for granted would give wrong elements here.
    Mat4::createPerspective(60, 0.5f, 10, 1000, &perspective);
    perspective.translate(-320, -568, -900);
    for (const Case& c : cases) {
        for (const Mat4& parent : {Mat4::IDENTITY, tilted, perspective}) {
            SCOPED_TRACE(c.label);
            Node* node = makeNode({3, 4}, {0.5f, 0.5f}, {20, 10});
            c.shape(node);
            node->visit(nullptr, parent, 0);
            Mat4 expected;
            Mat4::multiply(parent, node->getNodeToParentTransform(), &expected);
            for (int i = 0; i < 16; ++i) {
                // Compared exactly: the shorter product may leave out terms, but it must not round
                // differently from the full one.
                EXPECT_EQ(node->getModelViewTransform().m[i], expected.m[i]) << "element " << i;
            }
        }
    }
}

// A class may hand out a matrix of its own: the traversal uses it, even when the node's own
// was last built in the plane.
TEST_F(NodeTransformTest, ModelViewUsesAnOverridingClassesMatrix) {
    struct OwnMatrixNode : Node {
        const Mat4& getNodeToParentTransform() const override { return own; }
        // Calls the base class by name and so passes by the override, which lets the test make the
        // node build its own planar matrix.
        const Mat4& builtByNode() const { return Node::getNodeToParentTransform(); }
        Mat4 own;
    };
    // Lives on the stack and is not handed to the pool, so init() is called by hand and nothing
    // may hold a reference to it after the test.
    OwnMatrixNode node;
    node.init();
    node.setPosition(7, 9);
    node.builtByNode();
    // A turn about y leaves the plane, and the translation of 11 differs from the position (7, 9),
    // so using the node's own matrix or a product meant for the plane would show.
    Mat4::createRotationY(0.5f, &node.own);
    node.own.m[12] = 11;
    Mat4 parent;
    parent.translate(1, 2, 3);
    node.visit(nullptr, parent, 0);
    Mat4 expected;
    Mat4::multiply(parent, node.own, &expected);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(node.getModelViewTransform().m[i], expected.m[i]) << "element " << i;
    }
}

TEST_F(NodeTransformTest, DrawSeesItsModelViewOnTopOfTheStack) {
    kumo::Director* director = kumo::Director::getInstance();
    // Read before the visit and compared at the end: every entry the traversal puts on the stack
    // has to come off again.
    const std::size_t depth = director->getMatrixStackDepth(kumo::Director::MatrixStackType::MODELVIEW);
    FlagNode* parent = FlagNode::create();
    FlagNode* child = FlagNode::create();
    parent->addChild(child);
    parent->setPosition(100, 0);
    child->setPosition(0, 7);
    Mat4 camera;
    camera.translate(0, 0, -3);

    parent->visit(nullptr, camera, 0);
    for (FlagNode* node : {parent, child}) {
        for (int i = 0; i < 16; ++i) {
            // The entry seen by the child is its own and not its parent's, and it equals the
            // matrix passed to draw as well as the one kept in the node.
            EXPECT_FLOAT_EQ(node->stackTop.m[i], node->getModelViewTransform().m[i]);
            EXPECT_FLOAT_EQ(node->drawnTransform.m[i], node->getModelViewTransform().m[i]);
        }
    }
    // The parent's 100, the child's 7 and the camera's -3 each arrive in their own element, since
    // nothing here turns or scales.
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 100.0f);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[13], 7.0f);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[14], -3.0f);
    EXPECT_EQ(director->getMatrixStackDepth(kumo::Director::MatrixStackType::MODELVIEW), depth);
}

TEST_F(NodeTransformTest, HiddenNodeKeepsItsChangesUntilItReappears) {
    FlagNode* parent = FlagNode::create();
    FlagNode* child = FlagNode::create();
    parent->addChild(child);
    visit(parent);
    child->takeFlags();

    child->setVisible(false);
    child->setPosition(30, 0);
    // This visit passes over the hidden child and must leave its pending change alone, so that the
    // flag is still there when the child shows again.
    visit(parent);
    EXPECT_TRUE(child->takeFlags().empty()) << "not visited while hidden";

    child->setVisible(true);
    visit(parent);
    EXPECT_EQ(child->takeFlags(), (std::vector<std::uint32_t>{Node::FLAGS_TRANSFORM_DIRTY}));
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 30.0f);
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentsSize) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    // The fraction becomes a position during the visit, so getPosition() is read only after it:
    // 0.5 * 200 = 100 and 0.5 * 100 = 50.
    visit(parent);
    expectNear(child->getPosition(), {100, 50}, "first layout");
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 100.0f);

    // Set after the first layout: no size changed, and it still takes effect.
    child->setNormalizedPosition(Vec2(0.25f, 1.0f));
    visit(parent);
    expectNear(child->getPosition(), {50, 100}, "later change");
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 50.0f);

    // Only the parent changes, and the child is placed again: 0.25 * 400 = 100 and 1.0 * 100 =
    // 100.
    parent->setContentSize(Size(400, 100));
    visit(parent);
    expectNear(child->getPosition(), {100, 100}, "parent resized");

    // Resized while the child was hidden: right again once it shows.
    child->setVisible(false);
    parent->setContentSize(Size(40, 10));
    // The parent's new size is reported by this visit, which the child misses. The next visit
    // brings no size change, so the child has to notice by itself: 0.25 * 40 = 10 and 1.0 * 10 =
    // 10.
    visit(parent);
    child->setVisible(true);
    visit(parent);
    expectNear(child->getPosition(), {10, 10}, "resized while hidden");
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[13], 10.0f);

    child->setPosition(1, 2);
    parent->setContentSize(Size(800, 800));
    visit(parent);
    expectNear(child->getPosition(), {1, 2}, "a plain position stops the following");
}

TEST_F(NodeTransformTest, NormalizedPositionOfARootWaitsForAParent) {
    Node* root = Node::create();
    root->setNormalizedPosition(Vec2(0.5f, 0.5f));
    // Without a parent there is no size to multiply with, so the position stays at the origin and
    // the fraction is kept for later.
    visit(root);
    expectNear(root->getPosition(), {0, 0}, "nothing to be a fraction of");

    Node* parent = Node::create();
    parent->setContentSize(Size(10, 20));
    parent->addChild(root);
    // Now there is a size to work from: 0.5 * 10 = 5 and 0.5 * 20 = 10. The earlier visit must not
    // have marked the fraction as dealt with.
    visit(parent);
    expectNear(root->getPosition(), {5, 10}, "resolved once it has a parent");
}

}  // namespace

#pragma once
// The armature the tests load, written out by hand in each export form.
//
// "Crane" has three bones in a chain, each showing one image of the sheet "crane0":
//   base (root, rest at (10, 20), z 0) shows base.png, 8 x 4, anchored at its centre;
//   arm (below base, rest (30, 0), z 1) shows arm.png, 8 x 4, anchored at its left middle,
//     with one collision polygon;
//   tip (below arm, rest (20, 0), z 1) shows tip.png or tipAlt.png, 4 x 4, centred.
// Movements: "swing" (20 frames, looping): the arm turns a quarter turn clockwise by frame
// 10 (linear, event "clang" there) and back by frame 20 (quadratic ease-in); the tip shows
// its second image from frame 15 and raises "begin" at frame 0. "rest" (10 frames, blend-in
// 10, not looping) holds the arm at 0.5 rad and has no key frames for the tip.

#include <string>

namespace studio::test {

inline const std::string kCraneJson = R"({
  "content_scale": 1.0,
  "armature_data": [{
    "strVersion": "1.6.0.0",
    "version": 1.6,
    "name": "Crane",
    "bone_data": [
      {"name": "base", "parent": "", "x": 10, "y": 20, "z": 0, "kX": 0, "kY": 0, "cX": 1, "cY": 1,
       "display_data": [{"name": "base.png", "displayType": 0,
                         "skin_data": [{"x": 0, "y": 0, "cX": 1, "cY": 1, "kX": 0, "kY": 0}]}]},
      {"name": "arm", "parent": "base", "x": 30, "y": 0, "z": 1, "kX": 0, "kY": 0, "cX": 1, "cY": 1,
       "display_data": [{"name": "arm.png", "displayType": 0,
                         "skin_data": [{"x": 0, "y": 0, "cX": 1, "cY": 1, "kX": 0, "kY": 0}]}]},
      {"name": "tip", "parent": "arm", "x": 20, "y": 0, "z": 1, "kX": 0, "kY": 0, "cX": 1, "cY": 1,
       "display_data": [{"name": "tip.png", "displayType": 0, "skin_data": [{"x": 0, "y": 0}]},
                        {"name": "tipAlt.png", "displayType": 0, "skin_data": [{"x": 0, "y": 0}]}]}
    ]
  }],
  "animation_data": [{
    "name": "Crane",
    "mov_data": [
      {"name": "swing", "dr": 20, "to": 0, "drTW": 20, "lp": true, "twE": 0, "sc": 1,
       "mov_bone_data": [
         {"name": "base", "dl": 0, "frame_data": [{"fi": 0, "dI": 0}, {"fi": 20, "dI": 0}]},
         {"name": "arm", "dl": 0, "frame_data": [
           {"fi": 0, "dI": 0, "kX": 0, "kY": 0},
           {"fi": 10, "dI": 0, "kX": 1.5707964, "kY": -1.5707964, "twE": 4, "evt": "clang"},
           {"fi": 20, "dI": 0, "kX": 0, "kY": 0}]},
         {"name": "tip", "dl": 0, "frame_data": [
           {"fi": 0, "dI": 0, "evt": "begin"}, {"fi": 15, "dI": 1}, {"fi": 20, "dI": 1}]}
       ]},
      {"name": "rest", "dr": 10, "to": 10, "drTW": 10, "lp": false, "twE": 0, "sc": 1,
       "mov_bone_data": [
         {"name": "base", "dl": 0, "frame_data": [{"fi": 0, "dI": 0}, {"fi": 10, "dI": 0}]},
         {"name": "arm", "dl": 0, "frame_data": [
           {"fi": 0, "dI": 0, "kX": 0.5, "kY": -0.5}, {"fi": 10, "dI": 0, "kX": 0.5, "kY": -0.5}]}
       ]}
    ]
  }],
  "texture_data": [
    {"name": "base", "width": 8, "height": 4, "pX": 0.5, "pY": 0.5},
    {"name": "arm", "width": 8, "height": 4, "pX": 0, "pY": 0.5,
     "contour_data": [{"vertex": [{"x": 0, "y": -2}, {"x": 8, "y": -2}, {"x": 8, "y": 2}, {"x": 0, "y": 2}]}]},
    {"name": "tip", "width": 4, "height": 4, "pX": 0.5, "pY": 0.5},
    {"name": "tipAlt", "width": 4, "height": 4, "pX": 0.5, "pY": 0.5}
  ],
  "config_file_path": ["crane0.png"]
})";

// The same crane in the older layout (data version 0.1) that XML exports also have: key
// frames by length, every timeline closed by a copy of its last frame, poses given whole
// (the rest transform is not added), images placed by the bone's own (empty) rest data.
inline const std::string kCraneOldJson = R"({
  "armature_data": [{
    "strVersion": "0.1",
    "version": 0.1,
    "name": "Crane",
    "bone_data": [
      {"name": "base", "z": 0, "display_data": [{"name": "base.png", "displayType": 0}]},
      {"name": "arm", "parent": "base", "z": 1, "display_data": [{"name": "arm.png", "displayType": 0}]},
      {"name": "tip", "parent": "arm", "z": 1,
       "display_data": [{"name": "tip.png", "displayType": 0}, {"name": "tipAlt.png", "displayType": 0}]}
    ]
  }],
  "animation_data": [{
    "name": "Crane",
    "mov_data": [
      {"name": "swing", "dr": 20, "to": 0, "drTW": 20, "lp": true, "twE": 0,
       "mov_bone_data": [
         {"name": "base", "dl": 0, "frame_data": [{"dr": 20, "x": 10, "y": 20, "dI": 0}]},
         {"name": "arm", "dl": -0.75, "frame_data": [
           {"dr": 10, "x": 30, "y": 0, "dI": 0},
           {"dr": 10, "x": 30, "y": 0, "kX": 1.5707964, "kY": -1.5707964, "dI": 0, "twE": 4, "evt": "clang",
            "bd_src": 770, "bd_dst": 1}]},
         {"name": "tip", "dl": 0, "frame_data": [
           {"dr": 15, "x": 20, "y": 0, "dI": 0, "evt": "begin"},
           {"dr": 5, "x": 20, "y": 0, "dI": 1, "tweenFrame": false}]}
       ]}
    ]
  }],
  "texture_data": [
    {"name": "base", "width": 8, "height": 4, "pX": 0.5, "pY": 0.5},
    {"name": "arm", "width": 8, "height": 4, "pX": 0, "pY": 0.5,
     "contour_data": [{"vertex": [{"x": 0, "y": -2}, {"x": 8, "y": -2}, {"x": 8, "y": 2}, {"x": 0, "y": 2}]}]}
  ]
})";

// The XML form stores y downwards, angles in degrees and each key frame in armature space;
// the reader makes every frame relative to its parent's frame at the same time, which gives
// back the poses above. The arm's quarter turn puts the tip at (40, 20) by frame 15.
inline const std::string kCraneOldXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<skeleton version="1.0">
  <armatures>
    <armature name="Crane">
      <b name="base" z="0"><d name="base.png"/></b>
      <b name="arm" parent="base" z="1"><d name="arm.png"/></b>
      <b name="tip" parent="arm" z="1"><d name="tip.png"/><d name="tipAlt.png"/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="Crane">
      <mov name="swing" dr="20" to="0" drTW="20" lp="1" twE="0">
        <b name="base" dl="0"><f dr="20" x="10" y="-20" dI="0"/></b>
        <b name="arm" dl="0.25">
          <f dr="10" x="40" y="-20" dI="0"/>
          <f dr="10" x="40" y="-20" kX="90" kY="90" dI="0" twE="4" evt="clang" bd="8"/>
        </b>
        <b name="tip" dl="0">
          <f dr="15" x="60" y="-20" dI="0" evt="begin"/>
          <f dr="5" x="40" y="0" kX="90" kY="90" dI="1" tweenFrame="false"/>
        </b>
      </mov>
    </animation>
  </animations>
  <TextureAtlas>
    <SubTexture name="base" width="8" height="4" pX="4" pY="2"/>
    <SubTexture name="arm" width="8" height="4" pX="0" pY="2">
      <con><con_vt x="0" y="-2"/><con_vt x="8" y="-2"/><con_vt x="8" y="2"/><con_vt x="0" y="2"/></con>
    </SubTexture>
  </TextureAtlas>
</skeleton>
)";

}  // namespace studio::test

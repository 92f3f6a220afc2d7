"""The stages of `make screens`: each is one headless run of the game from a prepared saved
state (the key-value store's values, as the game writes them) with a touch script, and
the frames it captures, named by what they show.

Taps are (frame, x, y[, anchor]) in pixels from the top left of the 640 x 1136 screen as it
is with the banner's strip; anchor "bottom" marks what is placed from the screen's bottom
(the tab bar), which lies 100 pixels lower without the banner. Dialogs, the home field and
the class and record pages hang from the top and do not move. `expect` lists texts the
run's log must hold (a sound or an event that shows the stage went where it should)."""

# The clock of every run starts here (20:30:15 in Japan).
START_TIME = 1715340615
# Frames: a launch after the tutorial shows the home screen from about frame 300.
HOME = 300
# Tabs of the footer, with the banner.
HOME_TAB, CLASS_TAB, SHOP_TAB, RECORD_TAB = ((80, 960, "bottom"), (240, 960, "bottom"), (400, 960, "bottom"),
                                            (560, 960, "bottom"))
# Buttons of the dialogs (their panels are centred on the whole screen).
YES, NO, CLOSE = (190, 792), (450, 792), (566, 250)
TAP_SOUND = "se_tap.ogg"


def counts(**classes):
    return {"class%02d_count" % int(name[1:]): count for name, count in classes.items()}


# A game well under way: six classes, a few items and stills, a defender in hand.
MID = dict({"tutorial_end": True, "show_prologue": True, "current_count": "5000000", "total_count": "9000000",
            "highest_count": "5000000", "fecundity": "1234.000000", "defense_count": 3, "fecundity_level": 2,
            "tap_count": "120", "class01_item": True, "class03_item": True, "still_release01": True,
            "still_release02": True, "enemy_delete": True},
           **counts(c1=22, c2=19, c3=16, c4=13, c5=10, c6=7))
# Late play: counts of the size stills cost.
LATE = dict(MID, current_count="900000000000000", total_count="990000000000000", highest_count="900000000000000",
            fecundity="123456789012.000000", **counts(c7=15, c8=12, c9=9, c10=6, c11=3))
# Every class has twenty: the boss comes.
BOSS = dict({"tutorial_end": True, "show_prologue": True, "enemy_delete": True, "boss_battle": True,
             "current_count": "100000000", "total_count": "100000000"},
            **{"class%02d_count" % n: 20 for n in range(1, 13)})
# After the ending: every class has twenty and the square is crowded round the door.
ENDED = dict({"tutorial_end": True, "show_prologue": True, "enemy_delete": True, "show_ending": True,
              "reincarnation_possible": True, "fecundity_level": 8, "fecundity": "4718592.000000",
              "current_count": "100000000", "total_count": "100000000"},
             **{"class%02d_count" % n: 20 for n in range(1, 13)})
# Everything gathered: the record's four fractions at their widest (12/12, 8/8, 12/12, 6/6).
FULL = dict(LATE, fecundity_level=8, class12_count=1,
            **{"class%02d_item" % n: True for n in range(1, 13)},
            **{"still_release%02d" % n: True for n in range(1, 7)})
# After the ending: the record screen offers a new run.
REBORN = dict(LATE, reincarnation_possible=True, show_ending=True)


def tap_at(frame, point):
    return (frame,) + tuple(point)


STAGES = [
    dict(name="loading", state={}, captures=[(60, "loading")]),
    dict(name="prologue", state={}, captures=[(250, "prologue")]),
    # The first launch through the tutorial, as tests/app/TutorialRunTest.cpp plays it.
    dict(name="tutorial", state={},
         taps=[(400, 320, 568), (720, 320, 568), (800, 566, 618), (860, 320, 786), (1080, 320, 568),
               (1120, 320, 568), tap_at(1180, SHOP_TAB)]
              + [(1200 + 10 * i, 320, 366) for i in range(10)]
              + [(1370, 320, 568), (1420, 270, 396), (1500, 320, 568)]
              + [(1540 + 10 * i, 270, 396) for i in range(5)]
              + [(1800, 320, 568), (1830, 320, 568)],
         captures=[(700, "home-tutorial-1-welcome"), (780, "home-tutorial-arrow-class"),
                   (840, "home-dialog-class-release"), (1070, "home-tutorial-2"), (1110, "home-tutorial-3"),
                   (1160, "home-tutorial-arrow-door"), (1190, "home-tutorial-tabs-off"), (1360, "home-tutorial-4-raid"),
                   (1400, "home-tutorial-arrow-box"), (1490, "home-tutorial-5-box"), (1790, "home-tutorial-6"),
                   (1820, "home-tutorial-7"), (1900, "home-tutorial-over")]),
    dict(name="home", state=LATE, captures=[(HOME + 30, "home-late-big-counts")]),
    # A raid came while the game was closed: its box stands in the square, gauge full.
    dict(name="home-raid", state=dict(MID, enemy_delete=False, raid_schedule=START_TIME - 300, raid_schedule_time=240),
         captures=[(HOME + 30, "home-raid-box")]),
    dict(name="home-class", state=MID, taps=[(HOME + 30, 566, 618)],
         captures=[(HOME + 80, "home-dialog-class-level-up")]),
    # The twentieth cat of a class.
    dict(name="home-twenty", state=MID, taps=[(HOME + 30, 566, 838), tap_at(HOME + 90, (320, 786))],
         captures=[(HOME + 80, "home-dialog-class-19"), (HOME + 200, "home-dialog-twenty")]),
    dict(name="home-howto", state=MID,
         taps=[(HOME + 30, 60, 186), (HOME + 100, 530, 516), (HOME + 170, 530, 516)],
         captures=[(HOME + 80, "home-dialog-howto-1"), (HOME + 150, "home-dialog-howto-2"),
                   (HOME + 220, "home-dialog-howto-3")]),
    # Quick taps on the door: each "+N" rises clear of the next, the new cats come out from
    # behind the door.
    dict(name="home-door-taps", state=MID, taps=[(HOME + 30 + 6 * i, 320, 366) for i in range(8)],
         captures=[(HOME + 85, "home-door-quick-taps")]),
    # The crowd after the ending: cats further back than the door pass behind it, and the help
    # button stays in front of them all.
    dict(name="home-after-ending", state=ENDED, captures=[(HOME + 30, "home-after-ending")]),
    dict(name="boss", state=BOSS,
         taps=[(810 + 4 * i, 320, 290) for i in range(10)] + [(970, 320, 600)],
         captures=[(HOME + 60, "home-boss-cut-in"), (805, "home-boss"), (960, "ending")],
         expect=["se_boss_down.ogg", "music_story.ogg"]),
    # The class screen: its page hangs from the top.
    dict(name="classes", state=MID, taps=[tap_at(HOME, CLASS_TAB)],
         drags=[(HOME + 120, (320, 900), (320, 200), 20)],
         captures=[(HOME + 90, "classes"), (HOME + 200, "classes-scrolled-to-stills")]),
    dict(name="classes-share", state=MID, taps=[tap_at(HOME, CLASS_TAB), (HOME + 90, 170, 186)],
         captures=[(HOME + 150, "classes-dialog-share")]),
    dict(name="classes-review", state=MID, taps=[tap_at(HOME, CLASS_TAB), (HOME + 90, 470, 186)],
         captures=[(HOME + 150, "classes-dialog-review")]),
    dict(name="classes-production", state=MID, taps=[tap_at(HOME, CLASS_TAB), (HOME + 90, 124, 412)],
         captures=[(HOME + 150, "classes-dialog-production")]),
    dict(name="classes-class", state=MID, taps=[tap_at(HOME, CLASS_TAB), (HOME + 90, 254, 734)],
         captures=[(HOME + 150, "classes-dialog-class-owned")]),
    # The page pulled to its end (the same in both layouts: its bottom then sits on the footer).
    dict(name="classes-still", state=MID, taps=[tap_at(HOME, CLASS_TAB), (HOME + 240, 190, 668, "bottom")],
         drags=[(HOME + 120, (320, 900), (320, 200), 20)],
         captures=[(HOME + 300, "classes-dialog-still-owned")]),
    dict(name="classes-still-offer", state=MID, taps=[tap_at(HOME, CLASS_TAB), (HOME + 240, 450, 668, "bottom")],
         drags=[(HOME + 120, (320, 900), (320, 200), 20)],
         captures=[(HOME + 300, "classes-dialog-still-offer")]),
    dict(name="classes-class-unknown", state=MID, taps=[tap_at(HOME, CLASS_TAB), (HOME + 90, 514, 870)],
         captures=[(HOME + 150, "classes-dialog-class-not-released")]),
    # The shop: its page hangs from the top, under the header, with the banner and without.
    dict(name="shop", state=MID, taps=[tap_at(HOME, SHOP_TAB)], captures=[(HOME + 90, "shop")]),
    # The reward video plays for 3 s (180 frames), then the reward is told.
    dict(name="shop-movie", state=MID,
         taps=[tap_at(HOME, SHOP_TAB), (HOME + 90, 318, 182), (HOME + 160, 320, 736)],
         captures=[(HOME + 150, "shop-dialog-movie"), (HOME + 420, "shop-dialog-movie-reward")]),
    dict(name="shop-gloves", state=MID,
         taps=[tap_at(HOME, SHOP_TAB), (HOME + 90, 519, 426), (HOME + 160, 320, 420),
               (HOME + 230, 190, 802)],
         captures=[(HOME + 150, "shop-dialog-class-list"), (HOME + 220, "shop-dialog-power-up"),
                   (HOME + 300, "shop-dialog-power-up-done")]),
    dict(name="shop-gloves-not-released", state=MID,
         taps=[tap_at(HOME, SHOP_TAB), (HOME + 90, 519, 426), (HOME + 160, 450, 655)],
         captures=[(HOME + 220, "shop-dialog-power-up-not-released")]),
    dict(name="shop-item", state=MID, taps=[tap_at(HOME, SHOP_TAB), (HOME + 90, 123, 622)],
         captures=[(HOME + 150, "shop-dialog-item")]),
    # The record screen: its page hangs from the top.
    dict(name="record", state=FULL, taps=[tap_at(HOME, RECORD_TAB)],
         drags=[(HOME + 120, (320, 900), (320, 300), 20)],
         captures=[(HOME + 90, "record"), (HOME + 200, "record-scrolled")]),
    dict(name="record-reincarnation", state=REBORN, taps=[tap_at(HOME, RECORD_TAB), (HOME + 90, 170, 200)],
         captures=[(HOME + 150, "record-dialog-reincarnation")]),
    dict(name="record-last-release", state=dict(LATE, class12_count=1),
         taps=[tap_at(HOME, RECORD_TAB), (HOME + 90, 170, 200)],
         captures=[(HOME + 150, "record-dialog-last-release")]),
    dict(name="record-ranking", state=LATE, taps=[tap_at(HOME, RECORD_TAB), (HOME + 90, 470, 200)],
         captures=[(HOME + 150, "record-dialog-ranking")]),
]

"""The studio layouts of the game, described compactly. Positions are in the parent's own
space (origin at its bottom-left, y up), sizes in design units (640 x 1136). Widget names
are those the game looks up. Texts shown on buttons are labels in the bitmap font."""

W, H = 640, 1136
FONT = "../fonts/pawdle_70.fnt"
# Texts on light ground (the sky, the cream panels, the how-to pages): the font's outline colour.
DARK = (92, 58, 44)


def layout(name, x, y, w, h, children=(), **extra):
    return dict(type="Layout", name=name, pos=(x, y), size=(w, h), anchor=(0, 0), children=list(children), **extra)


def image(name, frame, x, y, anchor=(0.5, 0.5), children=(), **extra):
    return dict(type="ImageView", name=name, frame=frame, pos=(x, y), anchor=anchor, children=list(children), **extra)


def button(name, frame, x, y, children=(), **extra):
    return dict(type="Button", name=name, frame=frame, pos=(x, y), anchor=(0.5, 0.5), children=list(children), **extra)


def label(name, text, x, y, size=28, **extra):
    return dict(type="TextBMFont", name=name, text=text, pos=(x, y), anchor=(0.5, 0.5), scale=size / 70.0,
                children=[], **extra)


def labelled(name, frame, x, y, w, h, text, size=28):
    """A button whose picture sits in a square at its left end; the label takes the rest."""
    return button(name, frame, x, y, children=[label("txt" + name[3:], text, (w + h) / 2.0 - 4, h / 2.0, size)])


def yes_no(yes_text, no_text, y=64):
    return [labelled("btnYes", "btn_yes.png", 150, y, 210, 88, yes_text),
            labelled("btnNo", "btn_no.png", 410, y, 210, 88, no_text)]


def close_button(w, h, name="btnClose", **extra):
    return button(name, "btn_close.png", w - 34, h - 34, **extra)


def dialog_root(panel, extra=()):
    """A dialog: a full-screen root that dims the screen and takes the touches beneath it."""
    return layout("root", 0, 0, W, H, [panel] + list(extra), touch=True, background=(0, 0, 0, 120))


def dialog_panel(w, h, children, y=600):
    return image("imgDialog", "dialog_panel.png", W / 2, y, size=(w, h), scale9=(48, 48, 464, 604),
                 children=children)


def share_row(visible=False, y=150):
    return layout("layoutShare", 70, y, 500, 110, [
        button("btnLine", "btn_line.png", 90, 55),
        button("btnTwitter", "btn_twitter.png", 250, 55),
        button("btnFacebook", "btn_facebook.png", 410, 55),
    ], visible=visible)


def name_label(w, h):
    return image("imgLabel", "dialog_label.png", w / 2, h - 62)


COMMON = ["common/common.plist", "common/dialog.plist"]

LAYOUTS = {}

# The header takes the touches on it, as the footer does: nothing under it is tapped through.
LAYOUTS["Header"] = dict(textures=["common/head_foot.plist"], size=(W, 140), root=layout("root", 0, 0, W, 140, [
    layout("layoutHeader", 0, 0, W, 140, [image("imgHeader", "header_bg.png", 0, 0, anchor=(0, 0))]),
], touch=True))


def tab(name, x, picture, text):
    """A tab of the footer: its picture in the upper part of the panel, its word in the band
    along the panel's foot, both clear of the panel's outline."""
    return button("btn" + name, "tab.png", x, 76, pressed="tab_on.png", children=[
        image("img" + name, "tab_icon_%s.png" % picture, 75, 82),
        label("txt" + name, text, 75, 30, 22),
    ])


LAYOUTS["Footer"] = dict(textures=["common/head_foot.plist"], size=(W, 150), root=layout("root", 0, 0, W, 150, [
    layout("layoutFooter", 0, 0, W, 150, [
        image("imgFooter", "footer_bg.png", 0, 0, anchor=(0, 0)),
        tab("Home", 80, "home", "ホーム"),
        tab("Chara", 240, "class", "ねこ"),
        tab("Shop", 400, "shop", "ショップ"),
        tab("Record", 560, "record", "きろく"),
    ]),
]))

LAYOUTS["MainSquare"] = dict(textures=["stage/stage.plist", "common/common.plist"], size=(W, 516),
                             root=layout("root", 0, 0, W, 516, [
    image("imgSquare", "square_bg.png", 0, 0, anchor=(0, 0), children=[
        # The strip of the picture that is ground (see the square's art): where cats walk.
        layout("layoutGround", 0, 0, W, 300),
        button("btnDoor", "mein_upitem01.png", 320, 150),
        button("btnHelp", "btn_help.png", 60, 330),
    ]),
]))

LAYOUTS["MainClassLine"] = dict(textures=["stage/stage.plist", "common/common.plist"], size=(W, 220),
                                root=layout("root", 0, 0, W, 220, [
    image("imgClass", "class_line_bg.png", 0, 0, anchor=(0, 0), children=[
        image("imgStatus", "status_bar.png", 320, 192),
        image("imgLockLeft", "lock_left.png", 160, 110),
        image("imgLockRight", "lock_right.png", 480, 110),
        image("imgLock", "lock_big.png", 320, 100, visible=False),
        # High enough in the line for the last line's button to clear the footer over the banner.
        button("btnLvUp", "btn_lvup.png", 566, 136),
    ]),
]))


def dialog_layout(panel, extra=(), textures=()):
    return dict(textures=COMMON + list(textures), size=(W, H), root=dialog_root(panel, extra))


# The share row belongs to the panel's foot: the panel is raised and made taller so that
# the row sits inside it, above the footer with or without the banner.
LAYOUTS["Dialog"] = dialog_layout(dialog_panel(560, 700, [
    name_label(560, 700),
    close_button(560, 700),
    dict(yes_no("はい", "いいえ")[0], visible=False),
    dict(yes_no("はい", "いいえ")[1], visible=False),
], y=630), [share_row(False, 290)])

# Tall enough that the class picture, standing 150 below the middle, clears the price line.
LAYOUTS["DialogClass"] = dialog_layout(dialog_panel(560, 680, [
    name_label(560, 680),
    close_button(560, 680),
    labelled("btnYes", "btn_yes.png", 280, 50, 210, 88, "むかえる"),
]), textures=["classes/class_dialog.plist"])

# Tall enough to hide the arrow the home screen puts over its door while the panel shows
# (from the release of the first class to the door's step): the arrow shows once the
# panel is gone, not as a stub over the panel's top edge.
LAYOUTS["DialogTutorial"] = dialog_layout(dialog_panel(560, 720, [], y=620))

LAYOUTS["DialogStill"] = dialog_layout(dialog_panel(560, 700, [
    close_button(560, 700, visible=False),
] + yes_no("はい", "いいえ"), y=630), [share_row(False, 290)])

LAYOUTS["DialogShare"] = dialog_layout(dialog_panel(560, 620, [
    close_button(560, 620),
    image("imgShare", "card.png", 280, 400, size=(520, 300), scale9=(30, 30, 36, 36)),
    button("btnLine", "btn_line.png", 120, 130),
    button("btnTwitter", "btn_twitter.png", 280, 130),
    button("btnFacebook", "btn_facebook.png", 440, 130),
]))

LAYOUTS["DialogReview"] = dialog_layout(dialog_panel(560, 660, [
    close_button(560, 660),
    image("imgLabel", "card.png", 280, 390, size=(520, 440), scale9=(30, 30, 36, 36)),
    labelled("btnReview", "btn_review.png", 280, 80, 300, 90, "ひょうかする"),
]))

LAYOUTS["DialogMovie"] = dialog_layout(dialog_panel(560, 560, [
    close_button(560, 560),
    image("imgMovie", "movie_tv.png", 280, 390),
    labelled("btnPlay", "btn_play.png", 280, 80, 260, 90, "みる", 30),
]), textures=["common/reward_dialog.plist"])

def howto_caption(page, text):
    return label("txtHowTo%d" % page, text, 240, 50, 24, colour=DARK)


LAYOUTS["DialogHowTo"] = dialog_layout(dialog_panel(560, 720, [
    close_button(560, 720),
    # Each page carries its own caption, on the page's light ground under its picture.
    image("img01", "howto_01.png", 280, 380, children=[howto_caption(1, "ドアを タップして ねこを ふやそう")]),
    image("img02", "howto_02.png", 280, 380, visible=False,
          children=[howto_caption(2, "カラスが きたら たからばこを タップ！")]),
    image("img03", "howto_03.png", 280, 380, visible=False,
          children=[howto_caption(3, "アイテムを あつめて ねこを つよく しよう")]),
    image("imgNext", "howto_next.png", 490, 380, children=[button("btnNext", "howto_next.png", 42, 42)]),
    image("imgPrev", "howto_prev.png", 70, 380, visible=False,
          children=[button("btnPrev", "howto_prev.png", 42, 42)]),
]), textures=["common/howto.plist"])

LAYOUTS["DialogFelkList"] = dialog_layout(dialog_panel(560, 720, [
    close_button(560, 720, name="btnNo"),
]), textures=["classes/class_icon.plist"])

LAYOUTS["DialogPowerUp"] = dialog_layout(dialog_panel(560, 660, [
    name_label(560, 660),
] + yes_no("わたす", "やめる")), textures=["classes/class_dialog.plist", "item/item_icon.plist"])


def strip_panel(height, strip, children=()):
    return layout("root", 0, 0, W, height, [image("imgStrip", strip, 320, height - 28)] + list(children))


LAYOUTS["ShopHead"] = dict(textures=COMMON + ["common/head_foot.plist"], size=(W, 250), root=layout("root", 0, 0, W, 250, [
    image("imgBack", "card.png", 320, 125, size=(600, 240), scale9=(30, 30, 36, 36)),
    # The class list's button keeps inside the card, right of the count, and says what it is for.
    layout("layoutItem", 370, 20, 240, 100, [
        button("btnItem01", "btn_glove.png", 120, 50, children=[label("txtItem01", "ねこに わたす", 156, 43, 22)]),
    ]),
]))
LAYOUTS["ShopItem"] = dict(textures=COMMON, size=(W, 56), root=strip_panel(56, "strip_blue.png"))

LAYOUTS["ClassHeader"] = dict(textures=COMMON + ["common/head_foot.plist"], size=(W, 230), root=layout("root", 0, 0, W, 230, [
    image("imgStrip", "strip_pink.png", 320, 44),
    button("btnShare", "btn_share.png", 170, 170),
    button("btnReview", "btn_star.png", 470, 170),
    label("txtBoost", "", 320, 110, 26, tag=2200, colour=DARK),
]))
LAYOUTS["ClassLine"] = dict(textures=COMMON, size=(W, 56), root=strip_panel(56, "strip_blue.png"))
LAYOUTS["ClassStill"] = dict(textures=COMMON, size=(W, 56), root=strip_panel(56, "strip_pink.png"))

LAYOUTS["RecordShare"] = dict(textures=COMMON, size=(W, 200), root=layout("root", 0, 0, W, 200, [
    labelled("btnNewGame", "btn_newgame.png", 170, 100, 260, 86, "てんせい"),
    labelled("btnRanking", "btn_ranking.png", 470, 100, 260, 86, "ランキング"),
    label("txtRaid", "カラスの きろく", 320, 30, 24, colour=DARK),
]))
LAYOUTS["RecordComplete"] = dict(textures=COMMON, size=(W, 40), root=layout("root", 0, 0, W, 40, [
    image("imgBack", "card.png", 320, -90, size=(600, 200), scale9=(30, 30, 36, 36)),
]))
# Eight rows, 34 apart: the card fills the room between the completion card above and the
# story buttons below (it reaches a little under the panel's foot) and the rows are lowered
# to sit in its middle.
LAYOUTS["RecordStatus"] = dict(textures=COMMON, size=(W, 300), root=layout("root", 0, 0, W, 300, [
    image("imgBack", "card.png", 320, 134, size=(600, 304), scale9=(30, 30, 36, 36)),
    layout("layoutStatus", 0, -160, W, 450),
]))
LAYOUTS["RecordMemory"] = dict(textures=COMMON, size=(W, 140), root=layout("root", 0, 0, W, 140, [
    labelled("btnPrologue", "btn_prologue.png", 170, 70, 260, 86, "はじまり"),
    labelled("btnEnding", "btn_ending.png", 470, 70, 260, 86, "おわり"),
]))


def story(name):
    return dict(textures=[], size=(W, H), root=layout("root", 0, 0, W, H, [
        image("imgBack", None, 320, 568, file="story/%s_bg.jpg" % name),
        image("imgText", None, 320, 60, anchor=(0.5, 1), file="story/%s_text.png" % name),
    ], touch=True))


LAYOUTS["Prologue"] = story("prologue")
LAYOUTS["Ending"] = story("ending")

"""The back-key popups: the quit dialog in its two variants ("exitMenu.csb",
"exitMenuLand.csb") and the main menu's more-apps popup ("mainAd.csb").

The game centres each root (960 x 640) on the screen, so a root's space is the screen's.

Quit dialog. "text" is the card; the game tests its buttons in the card's own space
(origin at its bottom-left corner) on every touch, so at frame 0, and after "exitOut",
the card rests above the screen where no touch reaches it; "exitIn" (0..12) drops it in
while "shade" darkens the screen, "exitOut" (20..32) lifts it away. In view the card's
buttons stand above y 245 on the screen: the level-up popup's buttons lie below that,
and the level-up popup listens to touches whatever the gate says.

    exitMenu.csb       card 520 x 300 at (480, 350): "yes" (130, 95), "no" (390, 95)
    exitMenuLand.csb   card 640 x 380 at (480, 390): "exitAd_0" (200, 235),
                       "exitAd_1" (440, 235), each a 200 x 200 icon of the downloaded
                       exit picture drawn at 0.6; "yes" (160, 95), "rateus" (320, 95),
                       "no" (480, 95)

More-apps popup. The panel "ad" (430 x 260, close "cross" at its top-right corner) and
the privacy page "modal" (430 x 330, "cross" top-right, "btnOk" at the bottom, "link"
placed by the game at (13, 220)) slide up from below the screen; both come to rest in
the lower left, x 13 to 443 and y 23 to 353, clear of the main menu's play button, its
more-games button and its sound button, because the popup never takes a touch from the
screen below. "newImg" (the cycling icon, 150 x 150 drawn at 0.8, in its "NEW" frame
"newAppImages") sits in the sky between the title and the play button, "privacyBtn" in
the top-left corner.

One timeline runs on the whole popup and every play writes every track, so each
animation holds the other part out of sight: "policyInComing" (0..12) and
"policyOutGoing" (15..27) move the page and keep the panel away, "adIncoming" (30..42)
and "adOutGoing" (45..57) move and fade the panel and keep the page away. The panel
counts as showing from opacity 251, reached only at the end of "adIncoming".
"""

from scenelib import anim, key, node, scene, sprite, track

SHADE = 150  # opacity of the darkened screen behind the card


def quit_dialog(card_picture, card_size, at, buttons):
    w, h = card_size
    above = (at[0], 640 + h / 2 + 400)  # wholly above the screen, also when squeezed for a banner
    root = node("root", size=[960, 640], children=[
        sprite("shade", "exitMenu/shade.png", (480, 320), scale=10, opacity=0),
        sprite("text", card_picture, above, children=buttons),
    ])
    tracks = [
        track("text", "position", key(0, list(above), "out"), key(12, list(at)), key(20, list(at), "in"),
              key(32, list(above))),
        track("shade", "opacity", key(0, 0), key(12, SHADE), key(20, SHADE), key(32, 0)),
    ]
    return scene(root, fps=30, length=33, animations=[anim("exitIn", 0, 12), anim("exitOut", 20, 32)],
                 tracks=tracks)


def exit_menu():
    return quit_dialog("exitMenu/panel.png", (520, 300), (480, 350), [
        sprite("yes", "exitMenu/yes.png", (130, 95)),
        sprite("no", "exitMenu/no.png", (390, 95)),
    ])


def exit_menu_land():
    return quit_dialog("exitMenu/panelLand.png", (640, 380), (480, 390), [
        sprite("exitAd_0", "exitMenu/appIcon.png", (200, 235), scale=0.6),
        sprite("exitAd_1", "exitMenu/appIcon.png", (440, 235), scale=0.6),
        sprite("yes", "exitMenu/yes.png", (160, 95)),
        sprite("rateus", "exitMenu/rateus.png", (320, 95)),
        sprite("no", "exitMenu/no.png", (480, 95)),
    ])


AD_IN, AD_OUT = (228, 200), (228, -200)
PAGE_IN, PAGE_OUT = (228, 188), (228, -220)


def main_ad():
    root = node("root", size=[960, 640], children=[
        sprite("newImg", "mainAd/newApps.png", (560, 545), scale=0.8, children=[
            sprite("newAppImages", "mainAd/newFrame.png", (75.9, 85.76)),
        ]),
        sprite("privacyBtn", "mainAd/privacyBtn.png", (62, 612)),
        sprite("ad", "mainAd/panel.png", AD_OUT, z=1, opacity=0, children=[
            sprite("cross", "mainAd/cross.png", (400, 230)),
        ]),
        sprite("modal", "mainAd/privacyPage.png", PAGE_OUT, z=2, children=[
            sprite("cross", "mainAd/cross.png", (400, 300)),
            sprite("words", "mainAd/privacyText.png", (215, 150)),
            sprite("link", "mainAd/privacyLink.png", (13, 220), anchor=[0, 0]),
            sprite("btnOk", "mainAd/ok.png", (215, 50)),
        ]),
    ])
    tracks = [
        track("modal", "position", key(0, list(PAGE_OUT), "out"), key(12, list(PAGE_IN)),
              key(15, list(PAGE_IN), "in"), key(27, list(PAGE_OUT))),
        track("ad", "position", key(30, list(AD_OUT), "out"), key(42, list(AD_IN)),
              key(45, list(AD_IN), "in"), key(57, list(AD_OUT))),
        track("ad", "opacity", key(30, 0), key(42, 255), key(45, 255), key(57, 0)),
    ]
    return scene(root, fps=30, length=58, tracks=tracks, animations=[
        anim("policyInComing", 0, 12), anim("policyOutGoing", 15, 27),
        anim("adIncoming", 30, 42), anim("adOutGoing", 45, 57),
    ])


SCENES = {
    "exitMenu.csb": exit_menu(),
    "exitMenuLand.csb": exit_menu_land(),
    "mainAd.csb": main_ad(),
}

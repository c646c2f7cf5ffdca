# TOOLDECK, the menu, over its background screen file DECKMASK.COM.
tooldeck

; The setup program's own texts, in English and Belarusian; the pages that
; come with NSIS bring their texts in both.

LangString ChoicesTitle ${LANG_ENGLISH} "Choices"
LangString ChoicesTitle ${LANG_BELARUSIAN} "Выбар"
LangString ChoicesSubtitle ${LANG_ENGLISH} "When Lunora starts, and which rules it converts by."
LangString ChoicesSubtitle ${LANG_BELARUSIAN} "Калі запускаецца Lunora і паводле якіх правілаў яна пераўтварае."

LangString StartupChoice ${LANG_ENGLISH} "Start Lunora when Windows starts"
LangString StartupChoice ${LANG_BELARUSIAN} "Запускаць Lunora разам з Windows"

LangString RulesLabel ${LANG_ENGLISH} "Rules:"
LangString RulesLabel ${LANG_BELARUSIAN} "Правілы:"
LangString BasicChoice ${LANG_ENGLISH} "Lunora's basic rules"
LangString BasicChoice ${LANG_BELARUSIAN} "Простыя правілы Lunora"
LangString StandardChoice ${LANG_ENGLISH} "Standard lacinka (снег — śnieh)"
LangString StandardChoice ${LANG_BELARUSIAN} "Стандартная лацінка (снег — śnieh)"
LangString NoSoftnessChoice ${LANG_ENGLISH} "Standard lacinka without transit softness (снег — snieh)"
LangString NoSoftnessChoice ${LANG_BELARUSIAN} "Стандартная лацінка без асіміляцыйнай мяккасці (снег — snieh)"
LangString RulesNote ${LANG_ENGLISH} "The choice goes into Lunora's shortcuts. Run the setup again to change it."
LangString RulesNote ${LANG_BELARUSIAN} "Выбар запісваецца ў ярлыкі Lunora. Каб змяніць яго, запусціце ўсталёўку зноў."

LangString StillRunning ${LANG_ENGLISH} "Lunora is still running and did not end when asked. Exit it from its icon's menu, then try again."
LangString StillRunning ${LANG_BELARUSIAN} "Lunora яшчэ працуе і не спынілася на просьбу. Выйдзіце з яе праз меню значка і паспрабуйце зноў."

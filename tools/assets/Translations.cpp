// The two translation files, lng/en.lng and lng/sk.lng. The program joins a
// file's lines and takes the first occurrence of a key, so a key that begins
// another key (FMAIN_CHAT_DRAW and FMAIN_CHAT_DRAW_OFFER) must come first;
// the table below is in the program's reading order except for that.
#include "assets/Assets.h"

#include <algorithm>
#include <cstdio>

namespace assets {

// Holds every interface text in both languages, one row per key. TranslationFileText walks the
// rows from top to bottom, so the row order here is the line order of both generated files. Moving
// a row therefore moves its line in each file. A new key needs a row here and its place in
// LoaderKeys, and a text containing %s also needs its key in KeyTakesValue. The three lists are
// maintained by hand, and none of these functions derives one from another.
const std::vector<TranslationEntry>& TranslationTable() {
  // Built on the first call and then shared by later ones. A row gives the key, the English text
  // and the Slovak text by position, so swapping the two texts would still compile and put each in
  // the wrong language's file. Where a text is split over several literals, the compiler joins
  // them with nothing in between: "and that your " followed by "opponent has" reads correctly only
  // because the space is inside the first piece. The keys must keep their odd spellings, such as
  // WARINING and BACKGROUD, because LoaderKeys lists the same spellings.
  static const std::vector<TranslationEntry> table = {
      // Message-box titles.
      {"GLOBAL_MSG_TITLE_WARINING", "Warning", "Upozornenie"},
      {"GLOBAL_MSG_TITLE_ERROR", "Error", "Chyba"},

      // Create-server dialog.
      {"FCREATE_CAP_FORM", "Create server", "Vytvoriť server"},
      {"FCREATE_CAP_GROUPBOX_CREATE", " Create server ", " Vytvoriť server "},
      {"FCREATE_CAP_LABEL_NICK", "Nick:", "Prezývka:"},
      {"FCREATE_CAP_LABEL_PORT", "Port:", "Port:"},
      {"FCREATE_CAP_BUTTON_CREATE", "Create", "Vytvoriť"},
      {"FCREATE_CAP_BUTTON_CANCEL", "Cancel server", "Zrušiť server"},
      {"FCREATE_CAP_LABEL_INFO", "Server created, waiting for the opponent...",
       "Server vytvorený, čakám na protihráča..."},
      {"FCREATE_MSG_BAD_NICK", "Please enter your nick.", "Zadajte svoju prezývku."},
      {"FCREATE_MSG_BAD_PORT", "The port must be a whole number from 1024 to 65535.",
       "Port musí byť celé číslo od 1024 do 65535."},
      {"FCREATE_MSG_NO_SERVER",
       "Unable to create the server. The port may already be in use by another program.",
       "Server sa nepodarilo vytvoriť. Port možno už používa iný program."},
      {"FCREATE_CHAT_CONNECTION_OK", "An opponent has joined your server.",
       "K vášmu serveru sa pripojil protihráč."},

      // Join dialog.
      {"FJOIN_CAP_FORM", "Join a server", "Pripojiť sa k serveru"},
      {"FJOIN_CAP_GROUPBOX_JOIN", " Join a game ", " Pripojiť sa "},
      {"FJOIN_CAP_LABEL_NICK", "Nick:", "Prezývka:"},
      {"FJOIN_CAP_LABEL_IP", "IP address:", "IP adresa:"},
      {"FJOIN_CAP_LABEL_PORT", "Port:", "Port:"},
      {"FJOIN_CAP_BUTTON_JOIN", "Join", "Pripojiť sa"},
      {"FJOIN_CAP_LABEL_INFO", "Connecting to the server, please wait...",
       "Pripájam sa na server, prosím čakajte..."},
      {"FJOIN_MSG_BAD_NICK", "Please enter your nick.", "Zadajte svoju prezývku."},
      {"FJOIN_MSG_BAD_IP", "Please enter the server's IPv4 address, for example 192.168.0.10.",
       "Zadajte IPv4 adresu servera, napríklad 192.168.0.10."},
      {"FJOIN_MSG_BAD_PORT", "The port must be a whole number from 1024 to 65535.",
       "Port musí byť celé číslo od 1024 do 65535."},
      {"FJOIN_MSG_NO_CONNECTION",
       "Unable to connect to the server. Check the address and the port, and that your "
       "opponent has created the server.",
       "Nepodarilo sa pripojiť k serveru. Skontrolujte adresu a port a či protihráč "
       "vytvoril server."},
      {"FJOIN_CHAT_CONNECTION_OK", "You are connected to the server.", "Úspešne ste sa pripojili k serveru."},

      // About dialog: each label text is followed by a name the program adds.
      {"FABOUT_CAP_FORM", "About", "O hre"},
      {"FABOUT_CAP_LABEL_LICENCE", "Licence:", "Licencia:"},
      {"FABOUT_CAP_LABEL_AUTHOR_BACKGROUD", "Menu background:", "Pozadie menu:"},
      {"FABOUT_CAP_LABEL_WEBSITE", "Web site:", "Webová stránka:"},
      {"FABOUT_CAP_LABEL_PROGRAMMED_IN", "Programmed with:", "Naprogramované v:"},
      {"FABOUT_CAP_LABEL_PIECES_PICTURES", "Piece pictures based on:", "Obrázky kameňov podľa predlohy:"},
      {"FABOUT_CAP_LABEL_NETWORKING_UNIT", "Networking library:", "Sieťová knižnica:"},
      {"FABOUT_CAP_LABEL_ENCRYPTION_PACKAGE", "Encryption library:", "Šifrovacia knižnica:"},

      // Game-settings dialog.
      {"FGAME_CAP_FORM", "Game settings", "Nastavenia hry"},
      {"FGAME_CAP_GROUPBOX_GAME", " Game settings ", " Nastavenia hry  "},
      {"FGAME_CAP_CHECKBOX_TIMELIMIT1", "Set a time limit for each move",
       "Obmedziť každý ťah časovým limitom"},
      {"FGAME_CAP_CHECKBOX_TIMELIMIT2", "Set a time limit for all moves together",
       "Obmedziť spolu všetky ťahy časovým limitom"},
      {"FGAME_CAP_LABEL_MINUTES", "minutes:", "minúty:"},
      {"FGAME_CAP_LABEL_SECONDS", "seconds:", "sekundy:"},
      {"FGAME_CAP_LABEL_FORBID_THREATS", "Forbid showing threatened pieces", "Zakázať zobrazovanie ohrození"},
      {"FGAME_CAP_LABEL_COLOR_CHOOSING", "How the colours are chosen:", "Spôsob výberu farby kameňov:"},
      {"FGAME_CAP_RADIO_COLOR_CHOOSING1", "Automatically", "Automaticky"},
      {"FGAME_CAP_RADIO_COLOR_CHOOSING2", "The server's player chooses the colours",
       "Hráč so serverom bude vyberať farby"},

      // Settings dialog. The colour preset names are also how the program
      // recognises a preset, so they must stay exactly these.
      {"FSETTINGS_CAP_FORM", "Settings", "Nastavenia"},
      {"FSETTINGS_CAP_GROUPBOX_BOARD", " Board settings ", " Nastavenia šachovnice "},
      {"FSETTINGS_CAP_LABEL_BOARD_COLORS", "Board colours:", "Farby šachovnice:"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS0", "(Currently set)", "(Momentálne nastavené)"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1", "Black & white", "Čierna a biela"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS2", "Shades of red", "Červené odtiene"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS3", "Violet & white", "Fialová a biela"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS4", "Shades of brown", "Hnedé odtiene"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS5", "Blue & white", "Modrá a biela"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS6", "Shades of orange", "Oranžové odtiene"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS7", "Sand colors", "Pieskové"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS8", "Shades of silver", "Sivé odtiene"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS9", "Dark red & silver", "Tmavočervená a sivá"},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS10", "Shades of green", "Zelené odtiene"},
      {"FSETTINGS_CAP_LABEL_RED_COLOR", "Red:", "Červená:"},
      {"FSETTINGS_CAP_LABEL_GREEN_COLOR", "Green:", "Zelená:"},
      {"FSETTINGS_CAP_LABEL_BLUE_COLOR", "Blue:", "Modrá:"},
      {"FSETTINGS_CAP_LABEL_FIRST_COLOR", "First colour:", "Prvá farba:"},
      {"FSETTINGS_CAP_LABEL_SECOND_COLOR", "Second colour:", "Druhá farba:"},
      {"FSETTINGS_CAP_BUTTON_SET_COLORS", "Apply", "Nastaviť"},
      {"FSETTINGS_CAP_LABEL_SHOW", "Display:", "Zobrazovanie:"},
      {"FSETTINGS_CAP_CHECKBOX_THREATS", "Show threats to my pieces", "Zobrazovať ohrozenia mojich kameňov"},
      {"FSETTINGS_CAP_CHECKBOX_HINTS", "Show where my pieces can move",
       "Zobrazovať možný pohyb mojich kameňov"},
      {"FSETTINGS_CAP_CHECKBOX_LAST_MOVE", "Show the last move", "Zobrazovať posledný ťah"},
      {"FSETTINGS_CAP_CHECKBOX_MOTION", "Animate moving pieces", "Animovať premiestňovanie kameňov"},
      {"FSETTINGS_CAP_CHECKBOX_COORDINATES", "Show square coordinates", "Zobrazovať súradnice políčok"},
      {"FSETTINGS_CAP_CHECKBOX_CAPTURED", "Show captured pieces", "Zobrazovať vyhodené kamene"},
      {"FSETTINGS_CAP_CHECKBOX_CHESS_NOTICE", "Tell me when I am in check",
       "Upozorňovať, keď sa nachádzate v šachu"},
      {"FSETTINGS_CAP_GROUPBOX_SOUNDS", " Sounds ", " Zvuky "},
      {"FSETTINGS_CAP_CHECKBOX_SOUNDS_MOVE", "Move sounds", "Zvuky ťahov"},
      {"FSETTINGS_CAP_CHECKBOX_SOUNDS_CHAT", "Chat sounds", "Zvuky správ v diskusii"},
      {"FSETTINGS_CAP_GROUPBOX_PROMOTION", " Pawn promotion ", " Premena pešiakov "},
      {"FSETTINGS_CAP_LABEL_PROMOTION", "Promote pawns to:", "Meniť pešiakov na:"},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_KNIGHT", "Knight", "Jazdca"},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_BISHOP", "Bishop", "Strelca"},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_ROOK", "Rook", "Vežu"},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_QUEEN", "Queen", "Dámu"},
      {"FSETTINGS_CAP_GROUPBOX_NOTATION", " Chess notation ", " Šachová notácia "},
      {"FSETTINGS_CAP_LABEL_NOTATION", "Show chess notation:", "Zobraziť šachovú notáciu:"},
      {"FSETTINGS_CAP_COMBOBOX_NOTATION_NONE", "None", "Žiadnu"},
      {"FSETTINGS_CAP_COMBOBOX_NOTATION_ALGEBRAIC", "Algebraic", "Algebraickú"},
      {"FSETTINGS_CAP_COMBOBOX_NOTATION_LONG", "Long algebraic", "Dlhú algebraickú"},
      {"FSETTINGS_CAP_GROUPBOX_LANGUAGE", " Language ", " Jazyk "},
      {"FSETTINGS_CAP_LABEL_LANGUAGE", "Interface language:", "Jazyk prostredia:"},

      // Board.
      {"FCHESS_MSG_BAD_BITMAP",
       "The piece picture %s is larger than a square of the board. The program will now end.",
       "Obrázok kameňa %s je väčší ako políčko šachovnice. Program sa teraz ukončí."},
      {"FCHESS_MSG_NO_BITMAP", "Unable to find the piece picture %s. The program will now end.",
       "Nie je možné nájsť obrázok kameňa %s. Program sa teraz ukončí."},
      {"FCHESS_MSG_CHESS", "You are in check!", "Ste v šachu!"},

      // Main window.
      {"FMAIN_CAP_LABEL_WRITING", "%s is typing...", "%s píše..."},
      {"FMAIN_CAP_LABEL_MOVE", "Your move", "Ste na ťahu"},
      {"FMAIN_CAP_CHECKBOX_PIECES_COLOR", "I will play white", "Biele kamene budem mať ja"},
      {"FMAIN_CAP_BUTTON_SEND_MESSAGE", "Send", "Odoslať"},
      {"FMAIN_CAP_WHITE_MOVES", "White", "Biely"},
      {"FMAIN_CAP_BLACK_MOVES", "Black", "Čierny"},
      {"FMAIN_CAP_CAPTURED_PIECES", "Captured pieces", "Vyhodené kamene"},

      // Message boxes of the main window.
      {"FMAIN_MSG_RESIGN", "Do you really want to resign this game?",
       "Naozaj sa chcete v tejto partii vzdať?"},
      {"FMAIN_MSG_NO_FILE", "The file %s does not exist.", "Súbor %s neexistuje."},
      {"FMAIN_MSG_ALREADY_EXISTS", "The file %s already exists. Do you want to replace it?",
       "Súbor %s už existuje. Chcete ho prepísať?"},
      {"FMAIN_MSG_OPPONENT_DISCONNECTED", "Your opponent %s has disconnected.", "Protihráč %s sa odpojil."},
      {"FMAIN_MSG_OPPONENT_TIME_RUN_OUT", "Your opponent has run out of time. You win!",
       "Protihráčovi vypršal čas. Vyhrali ste!"},
      {"FMAIN_MSG_THREE_TIMES_SAME_POSITION",
       "The same position has occurred three times. The game is a draw.",
       "Rovnaká pozícia sa zopakovala trikrát. Partia sa končí remízou."},
      {"FMAIN_MSG_CHESSMATE_FROM_YOU", "Checkmate! You win!", "Mat! Vyhrali ste!"},
      {"FMAIN_MSG_TWO_KINGS", "Only the two kings are left on the board. The game is a draw.",
       "Na šachovnici zostali iba dvaja králi. Partia sa končí remízou."},
      {"FMAIN_MSG_STALEMATE", "Stalemate! The game is a draw.", "Pat! Partia sa končí remízou."},
      {"FMAIN_MSG_DRAW_OFFER", "Your opponent offers a draw. Do you accept?",
       "Protihráč vám ponúka remízu. Prijímate?"},
      {"FMAIN_MSG_50_MOVES",
       "No piece has been captured and no pawn has moved in the last 50 moves. The game is a "
       "draw.",
       "Za posledných 50 ťahov nebol vyhodený žiadny kameň a nepohol sa žiadny pešiak. Partia "
       "sa končí remízou."},
      {"FMAIN_MSG_YOU_ARE_IN_CHESSMATE", "Checkmate. You have lost the game.",
       "Dostali ste mat. Túto partiu ste prehrali."},
      {"FMAIN_MSG_CONNECTION_BROKE_DOWN", "The connection to your opponent has been lost.",
       "Spojenie s protihráčom sa prerušilo."},
      {"FMAIN_MSG_NO_MOVE_FROM_CHESS",
       "Your time ran out before you got out of check. You have lost the game.",
       "Čas vám vypršal skôr, ako ste sa dostali zo šachu. Túto partiu ste prehrali."},
      {"FMAIN_MSG_MY_TIME_RUN_OUT", "You have run out of time. You have lost the game.",
       "Vypršal vám čas. Túto partiu ste prehrali."},

      // Chat notices of the main window.
      {"FMAIN_CHAT_YOUR_RESIGN", "You have resigned.", "Vzdali ste sa."},
      {"FMAIN_CHAT_GAME_STARTED", "The game has started.", "Partia sa začala."},
      {"FMAIN_CHAT_GAME_LOADED_AND_STARTED", "The saved game has been loaded.",
       "Uložená partia bola načítaná."},
      {"FMAIN_CHAT_GAME_SAVED", "The game has been saved.", "Partia bola uložená."},
      {"FMAIN_CHAT_OPPONENT_NICK", "Your opponent is %s.", "Váš protihráč je %s."},
      {"FMAIN_CHAT_SURRENDER_IN_SAME_TIME", "Both players resigned at the same time.",
       "Obaja hráči sa vzdali v tej istej chvíli."},
      {"FMAIN_CHAT_OPPONENT_SURRENDER", "%s has resigned. You win!", "Protihráč %s sa vzdal. Vyhrali ste!"},
      {"FMAIN_CHAT_OPPONENT_GAME_CANCEL", "%s has withdrawn the request to start a game.",
       "Protihráč %s zrušil žiadosť o začatie partie."},
      {"FMAIN_CHAT_OPPONENT_WANT_TO_START", "%s wants to start a game.", "Protihráč %s chce začať partiu."},
      {"FMAIN_CHAT_OPPONENT_TIME_RUN_OUT", "Your opponent has run out of time. You win!",
       "Protihráčovi vypršal čas. Vyhrali ste!"},
      {"FMAIN_CHAT_THREE_TIMES_SAME_POSITION", "Draw: the same position has occurred three times.",
       "Remíza: rovnaká pozícia sa zopakovala trikrát."},
      {"FMAIN_CHAT_CHESSMATE_FROM_YOU", "Checkmate! You have won the game.", "Mat! Túto partiu ste vyhrali."},
      {"FMAIN_CHAT_TWO_KINGS", "Draw: only the two kings are left.",
       "Remíza: na šachovnici zostali iba dvaja králi."},
      {"FMAIN_CHAT_STALEMATE", "Draw by stalemate.", "Remíza: pat."},
      {"FMAIN_CHAT_DRAW", "The game ended in a draw by agreement.", "Partia sa skončila remízou po dohode."},
      {"FMAIN_CHAT_DRAW_OFFER", "You have offered a draw.", "Ponúkli ste remízu."},
      {"FMAIN_CHAT_DRAW_REFUSED", "%s has declined the draw.", "Protihráč %s odmietol remízu."},
      {"FMAIN_CHAT_WIN_OPPONENT_NOT_MOVED_FROM_CHESS",
       "Your opponent ran out of time while in check. You win!",
       "Protihráčovi vypršal čas skôr, ako sa dostal zo šachu. Vyhrali ste!"},
      {"FMAIN_CHAT_50_MOVES", "Draw by the fifty-move rule.", "Remíza podľa pravidla 50 ťahov."},
      {"FMAIN_CHAT_OPPONENT_SAVED_GAME", "%s has saved the game.", "Protihráč %s uložil partiu."},
      {"FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED", "%s has loaded a saved game.",
       "Protihráč %s načítal uloženú partiu."},
      {"FMAIN_CHAT_YOU_ARE_IN_CHESSMATE", "Checkmate. You have lost the game.",
       "Dostali ste mat. Túto partiu ste prehrali."},
      {"FMAIN_CHAT_NO_MOVE_FROM_CHESS", "Your time ran out while you were in check. You lost.",
       "Vypršal vám čas a nedostali ste sa zo šachu. Prehrali ste."},
      {"FMAIN_CHAT_MY_TIME_RUN_OUT", "You have run out of time. You lost the game.",
       "Vypršal vám čas. Túto partiu ste prehrali."},

      // Added after the designed keys: the host's addresses in the
      // create-server dialog, the link code and the peer that cannot be
      // understood. The program has built-in English texts for these.
      {"FCREATE_CAP_LABEL_ADDRESSES", "This computer:", "Tento počítač:"},
      {"FMAIN_CHAT_LINK_CODE", "Link code %s. If your opponent sees the same code, nobody sits between you.",
       "Kód spojenia %s. Ak protihráč vidí rovnaký kód, nikto nesedí medzi vami."},
      {"FMAIN_MSG_NOT_UNDERSTOOD",
       "The other program cannot be understood. It probably uses another network passphrase "
       "(MORVANE_NET_PASSPHRASE).",
       "Druhému programu nie je rozumieť. Pravdepodobne používa iné sieťové heslo "
       "(MORVANE_NET_PASSPHRASE)."},
      // Added after the designed keys: a received move that the local board
      // cannot play, and two ends of one game that crossed on the wire.
      {"FMAIN_CHAT_MOVE_OUT_OF_STEP",
       "The move %s cannot be played on your board: the two boards are out of step.",
       "Ťah %s sa na vašej šachovnici nedá zahrať: šachovnice sa rozchádzajú."},
      {"FMAIN_CHAT_GAME_ENDS_CROSSED", "The game ended on both sides at the same moment; it counts as a draw.",
       "Partia sa skončila na oboch stranách v tej istej chvíli; počíta sa ako remíza."},
  };
  // The reference points at the function's static vector, so callers can iterate over it or keep
  // it without copying the table, and it stays valid until the static is destroyed at program
  // exit.
  return table;
}

// Lists the same keys as TranslationTable but carries no texts. The prefix rule binds the files,
// not this list: a search for FMAIN_CHAT_DRAW would stop at an earlier FMAIN_CHAT_DRAW_OFFER line,
// while a search for the longer key cannot stop at the shorter one. That is why the two may stand
// the other way round here. The numbered board colours meet the same rule in the table, where
// COLORS1 stands before COLORS10. Sorting this list or copying the table's order into it would
// lose the reading order it records.
const std::vector<std::string>& LoaderKeys() {
  // The program reads the keys in this order. The files differ from it only
  // where FMAIN_CHAT_DRAW_OFFER comes before FMAIN_CHAT_DRAW.
  static const std::vector<std::string> keys = {
      "GLOBAL_MSG_TITLE_WARINING",
      "GLOBAL_MSG_TITLE_ERROR",
      "FCREATE_CAP_FORM",
      "FCREATE_CAP_GROUPBOX_CREATE",
      "FCREATE_CAP_LABEL_NICK",
      "FCREATE_CAP_LABEL_PORT",
      "FCREATE_CAP_BUTTON_CREATE",
      "FCREATE_CAP_BUTTON_CANCEL",
      "FCREATE_CAP_LABEL_INFO",
      "FCREATE_MSG_BAD_NICK",
      "FCREATE_MSG_BAD_PORT",
      "FCREATE_MSG_NO_SERVER",
      "FCREATE_CHAT_CONNECTION_OK",
      "FJOIN_CAP_FORM",
      "FJOIN_CAP_GROUPBOX_JOIN",
      "FJOIN_CAP_LABEL_NICK",
      "FJOIN_CAP_LABEL_IP",
      "FJOIN_CAP_LABEL_PORT",
      "FJOIN_CAP_BUTTON_JOIN",
      "FJOIN_CAP_LABEL_INFO",
      "FJOIN_MSG_BAD_NICK",
      "FJOIN_MSG_BAD_IP",
      "FJOIN_MSG_BAD_PORT",
      "FJOIN_MSG_NO_CONNECTION",
      "FJOIN_CHAT_CONNECTION_OK",
      "FABOUT_CAP_FORM",
      "FABOUT_CAP_LABEL_LICENCE",
      "FABOUT_CAP_LABEL_AUTHOR_BACKGROUD",
      "FABOUT_CAP_LABEL_WEBSITE",
      "FABOUT_CAP_LABEL_PROGRAMMED_IN",
      "FABOUT_CAP_LABEL_PIECES_PICTURES",
      "FABOUT_CAP_LABEL_NETWORKING_UNIT",
      "FABOUT_CAP_LABEL_ENCRYPTION_PACKAGE",
      "FGAME_CAP_FORM",
      "FGAME_CAP_GROUPBOX_GAME",
      "FGAME_CAP_CHECKBOX_TIMELIMIT1",
      "FGAME_CAP_CHECKBOX_TIMELIMIT2",
      "FGAME_CAP_LABEL_MINUTES",
      "FGAME_CAP_LABEL_SECONDS",
      "FGAME_CAP_LABEL_FORBID_THREATS",
      "FGAME_CAP_LABEL_COLOR_CHOOSING",
      "FGAME_CAP_RADIO_COLOR_CHOOSING1",
      "FGAME_CAP_RADIO_COLOR_CHOOSING2",
      "FSETTINGS_CAP_FORM",
      "FSETTINGS_CAP_GROUPBOX_BOARD",
      "FSETTINGS_CAP_LABEL_BOARD_COLORS",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS0",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS2",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS3",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS4",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS5",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS6",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS7",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS8",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS9",
      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS10",
      "FSETTINGS_CAP_LABEL_RED_COLOR",
      "FSETTINGS_CAP_LABEL_GREEN_COLOR",
      "FSETTINGS_CAP_LABEL_BLUE_COLOR",
      "FSETTINGS_CAP_LABEL_FIRST_COLOR",
      "FSETTINGS_CAP_LABEL_SECOND_COLOR",
      "FSETTINGS_CAP_BUTTON_SET_COLORS",
      "FSETTINGS_CAP_LABEL_SHOW",
      "FSETTINGS_CAP_CHECKBOX_THREATS",
      "FSETTINGS_CAP_CHECKBOX_HINTS",
      "FSETTINGS_CAP_CHECKBOX_LAST_MOVE",
      "FSETTINGS_CAP_CHECKBOX_MOTION",
      "FSETTINGS_CAP_CHECKBOX_COORDINATES",
      "FSETTINGS_CAP_CHECKBOX_CAPTURED",
      "FSETTINGS_CAP_CHECKBOX_CHESS_NOTICE",
      "FSETTINGS_CAP_GROUPBOX_SOUNDS",
      "FSETTINGS_CAP_CHECKBOX_SOUNDS_MOVE",
      "FSETTINGS_CAP_CHECKBOX_SOUNDS_CHAT",
      "FSETTINGS_CAP_GROUPBOX_PROMOTION",
      "FSETTINGS_CAP_LABEL_PROMOTION",
      "FSETTINGS_CAP_COMBOBOX_PROMOTION_KNIGHT",
      "FSETTINGS_CAP_COMBOBOX_PROMOTION_BISHOP",
      "FSETTINGS_CAP_COMBOBOX_PROMOTION_ROOK",
      "FSETTINGS_CAP_COMBOBOX_PROMOTION_QUEEN",
      "FSETTINGS_CAP_GROUPBOX_NOTATION",
      "FSETTINGS_CAP_LABEL_NOTATION",
      "FSETTINGS_CAP_COMBOBOX_NOTATION_NONE",
      "FSETTINGS_CAP_COMBOBOX_NOTATION_ALGEBRAIC",
      "FSETTINGS_CAP_COMBOBOX_NOTATION_LONG",
      "FSETTINGS_CAP_GROUPBOX_LANGUAGE",
      "FSETTINGS_CAP_LABEL_LANGUAGE",
      "FCHESS_MSG_BAD_BITMAP",
      "FCHESS_MSG_NO_BITMAP",
      "FCHESS_MSG_CHESS",
      "FMAIN_CAP_LABEL_WRITING",
      "FMAIN_CAP_LABEL_MOVE",
      "FMAIN_CAP_CHECKBOX_PIECES_COLOR",
      "FMAIN_CAP_BUTTON_SEND_MESSAGE",
      "FMAIN_CAP_WHITE_MOVES",
      "FMAIN_CAP_BLACK_MOVES",
      "FMAIN_CAP_CAPTURED_PIECES",
      "FMAIN_MSG_RESIGN",
      "FMAIN_MSG_NO_FILE",
      "FMAIN_MSG_ALREADY_EXISTS",
      "FMAIN_MSG_OPPONENT_DISCONNECTED",
      "FMAIN_MSG_OPPONENT_TIME_RUN_OUT",
      "FMAIN_MSG_THREE_TIMES_SAME_POSITION",
      "FMAIN_MSG_CHESSMATE_FROM_YOU",
      "FMAIN_MSG_TWO_KINGS",
      "FMAIN_MSG_STALEMATE",
      "FMAIN_MSG_DRAW_OFFER",
      "FMAIN_MSG_50_MOVES",
      "FMAIN_MSG_YOU_ARE_IN_CHESSMATE",
      "FMAIN_MSG_CONNECTION_BROKE_DOWN",
      "FMAIN_MSG_NO_MOVE_FROM_CHESS",
      "FMAIN_MSG_MY_TIME_RUN_OUT",
      "FMAIN_CHAT_YOUR_RESIGN",
      "FMAIN_CHAT_GAME_STARTED",
      "FMAIN_CHAT_GAME_LOADED_AND_STARTED",
      "FMAIN_CHAT_GAME_SAVED",
      "FMAIN_CHAT_OPPONENT_NICK",
      "FMAIN_CHAT_SURRENDER_IN_SAME_TIME",
      "FMAIN_CHAT_OPPONENT_SURRENDER",
      "FMAIN_CHAT_OPPONENT_GAME_CANCEL",
      "FMAIN_CHAT_OPPONENT_WANT_TO_START",
      "FMAIN_CHAT_OPPONENT_TIME_RUN_OUT",
      "FMAIN_CHAT_THREE_TIMES_SAME_POSITION",
      "FMAIN_CHAT_CHESSMATE_FROM_YOU",
      "FMAIN_CHAT_TWO_KINGS",
      "FMAIN_CHAT_STALEMATE",
      "FMAIN_CHAT_DRAW_OFFER",
      "FMAIN_CHAT_DRAW",
      "FMAIN_CHAT_DRAW_REFUSED",
      "FMAIN_CHAT_WIN_OPPONENT_NOT_MOVED_FROM_CHESS",
      "FMAIN_CHAT_50_MOVES",
      "FMAIN_CHAT_OPPONENT_SAVED_GAME",
      "FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED",
      "FMAIN_CHAT_YOU_ARE_IN_CHESSMATE",
      "FMAIN_CHAT_NO_MOVE_FROM_CHESS",
      "FMAIN_CHAT_MY_TIME_RUN_OUT",
      "FCREATE_CAP_LABEL_ADDRESSES",
      "FMAIN_CHAT_LINK_CODE",
      "FMAIN_MSG_NOT_UNDERSTOOD",
      "FMAIN_CHAT_MOVE_OUT_OF_STEP",
      "FMAIN_CHAT_GAME_ENDS_CROSSED",
  };
  // As with the table, this hands out the one static list by const reference, so callers see the
  // keys in the order written above and cannot change them.
  return keys;
}

// Tells whether the text of a key has a place for a value, that is, whether it contains %s. The
// answer comes from a fixed list and not from looking at the text, so it states what a translation
// ought to contain independently of what it does contain. In the table, each listed key has
// exactly one %s in English and one in Slovak, and the other rows have none. An unknown key gives
// false.
bool KeyTakesValue(const std::string& key) {
  // Adding %s to a text in TranslationTable, or removing it from one, means changing this list
  // too, and in both languages at once, since one entry here covers the key for English and Slovak
  // alike. The order of the names does not matter, because the search below looks for any match.
  // The array holds only pointers to string literals, so it needs no construction at run time.
  static const char* const withValue[] = {
      "FCHESS_MSG_BAD_BITMAP",
      "FCHESS_MSG_NO_BITMAP",
      "FMAIN_CAP_LABEL_WRITING",
      "FMAIN_MSG_NO_FILE",
      "FMAIN_MSG_ALREADY_EXISTS",
      "FMAIN_MSG_OPPONENT_DISCONNECTED",
      "FMAIN_CHAT_OPPONENT_NICK",
      "FMAIN_CHAT_OPPONENT_SURRENDER",
      "FMAIN_CHAT_OPPONENT_GAME_CANCEL",
      "FMAIN_CHAT_OPPONENT_WANT_TO_START",
      "FMAIN_CHAT_DRAW_REFUSED",
      "FMAIN_CHAT_OPPONENT_SAVED_GAME",
      "FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED",
      "FMAIN_CHAT_LINK_CODE",
      "FMAIN_CHAT_MOVE_OUT_OF_STEP",
  };
  // The comparison is between a std::string and a C string, so it compares characters and not
  // pointers, and it needs the whole key to match. FMAIN_CHAT_DRAW_REFUSED gives true, while
  // FMAIN_CHAT_DRAW, which only begins it, gives false. The search is linear, which costs little
  // for a list this short.
  return std::any_of(std::begin(withValue), std::end(withValue),
                     [&](const char* name) { return key == name; });
}

// Builds the full contents of one language file in memory, without touching the disk, so that
// WriteTranslations can check the text before it writes it. Each table row becomes one line of the
// form key="text", in table order. For the key FCREATE_CAP_BUTTON_CREATE, the code "en" gives
// FCREATE_CAP_BUTTON_CREATE="Create", and "sk" gives the same key with "Vytvoriť".
std::string TranslationFileText(const std::string& code) {
  // Starts empty and only grows by appending, so the result depends on nothing but the table and
  // the code: the same table and code give the same bytes on each run.
  std::string text;
  // Takes each row by reference, which avoids copying its strings. No row is skipped or reordered,
  // so both languages get the same keys on the same line numbers and their files can be compared
  // line by line.
  for (const TranslationEntry& entry : TranslationTable()) {
    // The key goes at the very start of the line with no indentation, and is written exactly as it
    // is spelled in the table.
    text += entry.key;
    // The opening quote follows the equals sign directly. The quotes mark where the value begins
    // and ends, which keeps the outer spaces of group box titles such as " Sounds " visible as
    // part of the text.
    text += "=\"";
    // The conditional is evaluated before the append, so this adds one text or the other. Since
    // code is a std::string, the comparison is by content. Any code other than "sk" selects
    // English, including a misspelled one, so a third language would need its own field and its
    // own branch here. The text is appended as it is, with no escaping: a double quote or a line
    // break inside a table text would land raw in the file and break the pattern of one quoted
    // value per line.
    text += code == "sk" ? entry.slovak : entry.english;
    // Closes the value and ends the line. The last entry gets its line break as well, so the file
    // ends with one and rows can be added at the end without special treatment.
    text += "\"\n";
  }
  // The text is returned by value, so the caller owns it and later calls cannot affect it.
  return text;
}

// Writes lng/en.lng and then lng/sk.lng under root, and returns false at the first problem. Each
// text is built, checked and only then written, so a text with faults never replaces the file on
// disk. The two files are not handled as a unit: if the Slovak text fails its check, the English
// file has already been written. In main, the generate command calls this first in a chain of ||
// tests, so a false result here also stops the pieces, sounds and artwork from being written, and
// the program exits with 1.
bool WriteTranslations(const QString& root) {
  // The codes are string literals, so the pointer stays valid throughout the loop. Each one serves
  // both as the language choice and as the file name, which means a code added here also has to be
  // known to TranslationFileText, or its file would be filled with English.
  for (const char* code : {"en", "sk"}) {
    // The code is converted to a std::string for the call. The result is kept in a local so that
    // the very text that passes the check is the one that gets written.
    const std::string text = TranslationFileText(code);
    // The check receives only the text, not the language or the path, and returns its findings as
    // a list in which empty means that nothing was found. This looks at the generated text before
    // writing, whereas main runs CheckRepository once everything has been written.
    const std::vector<std::string> faults = CheckTranslationFile(text);
    // Any fault at all blocks the file; there is no milder class of finding that is reported but
    // still lets the write go ahead.
    if (!faults.empty()) {
      // All faults of this file are printed before giving up, so one run shows everything to
      // correct in it. The file name is put in front here because the check does not know it: a
      // Slovak fault starts with "lng/sk.lng: ". As the loop ends at the first bad file, faults in
      // the Slovak text stay unreported until the English text passes.
      for (const std::string& fault : faults) std::fprintf(stderr, "lng/%s.lng: %s\n", code, fault.c_str());
      // Returning here comes before the write below, which leaves the existing file of this
      // language as it was.
      return false;
    }
    // The arg call with two arguments fills in both markers in one pass, so a percent sequence
    // inside root is left alone. With root "/tmp/a%2" the path is "/tmp/a%2/lng/en.lng"; two
    // chained calls would have replaced the %2 from root as well. A failed write ends the function
    // without printing anything here, unlike a failed check.
    if (!WriteFile(QString("%1/lng/%2.lng").arg(root, code), text)) return false;
  }
  // Reached only when both texts have passed their check and both writes have reported success.
  return true;
}

}  // namespace assets

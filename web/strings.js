// The page's interface text in English and Belarusian Cyrillic; the lacinka
// interface is the Cyrillic text converted by the engine (standard rules).
const STRINGS = {
  en: {
    tagline: 'Belarusian text between Cyrillic, lacinka and transliteration. Everything happens in your browser, offline.',
    language: 'Language',
    options: 'Options',
    conversion: 'Conversion',
    cyr2lat: 'Cyrillic → lacinka',
    lat2cyr: 'Lacinka → Cyrillic',
    cyr2tra: 'Cyrillic → transliteration',
    lat2tra: 'Lacinka → transliteration',
    rules: 'Rules',
    basic: 'Basic',
    standard: 'Standard lacinka',
    softness: 'Mark transit softness',
    classical: 'Classical Cyrillic',
    noRules: 'The transliteration has one rule set.',
    input: 'Text',
    output: 'Result',
    placeholder: 'Type or paste text',
    open: 'Open file…',
    encoding: 'Encoding',
    auto: 'UTF-8 or UTF-16 (with BOM)',
    swap: 'Swap ⇄',
    swapNone: 'A transliteration cannot be converted back',
    copy: 'Copy',
    save: 'Save',
    converting: 'Converting…',
    copied: 'Copied the result.',
    copyFailed: 'Could not copy: select the result and copy it by hand.',
    opened: 'Opened {name} ({encoding}).',
    notUtf8: '{name} is not UTF-8: read as Windows-1251.',
    openFailed: 'Could not read {name}.',
    notText: '{name} is not a text file: drop a .txt file.',
    tooLarge: 'The text is too large for this browser\'s memory.',
    noEngine: 'The converter could not start: this browser needs WebAssembly.',
    characters: { one: '{n} character', other: '{n} characters' },
  },
  be: {
    tagline: 'Беларускі тэкст кірыліцай, лацінкай і транслітарацыяй. Усё адбываецца ў вашым браўзеры, без сеткі.',
    language: 'Мова',
    options: 'Налады',
    conversion: 'Пераўтварэнне',
    cyr2lat: 'Кірыліца → лацінка',
    lat2cyr: 'Лацінка → кірыліца',
    cyr2tra: 'Кірыліца → транслітарацыя',
    lat2tra: 'Лацінка → транслітарацыя',
    rules: 'Правілы',
    basic: 'Простыя',
    standard: 'Стандартная лацінка',
    softness: 'Пазначаць асіміляцыйную мяккасць',
    classical: 'Класічны правапіс',
    noRules: 'Транслітарацыя мае адны правілы.',
    input: 'Тэкст',
    output: 'Вынік',
    placeholder: 'Увядзіце або ўстаўце тэкст',
    open: 'Адкрыць файл…',
    encoding: 'Кадоўка',
    auto: 'UTF-8 або UTF-16 (з BOM)',
    swap: 'Памяняць ⇄',
    swapNone: 'Транслітарацыю нельга пераўтварыць назад',
    copy: 'Скапіяваць',
    save: 'Захаваць',
    converting: 'Пераўтварэнне…',
    copied: 'Вынік скапіяваны.',
    copyFailed: 'Не ўдалося скапіяваць: вылучыце вынік і скапіюйце яго самі.',
    opened: 'Адкрыты {name} ({encoding}).',
    notUtf8: '{name} не ў UTF-8: прачытаны як Windows-1251.',
    openFailed: 'Не ўдалося прачытаць {name}.',
    notText: '{name} не тэкставы файл: перацягніце файл .txt.',
    tooLarge: 'Тэкст завялікі для памяці гэтага браўзера.',
    noEngine: 'Пераўтваральнік не запусціўся: гэтаму браўзеру патрэбны WebAssembly.',
    characters: { one: '{n} сімвал', few: '{n} сімвалы', many: '{n} сімвалаў', other: '{n} сімвала' },
  },
};

// The lacinka interface: every Cyrillic string through `toLacinka`.
function lacinkaStrings(toLacinka) {
  const out = {};
  for (const [key, value] of Object.entries(STRINGS.be)) {
    if (typeof value === 'string') {
      out[key] = toLacinka(value);
    } else {
      out[key] = {};
      for (const [form, text] of Object.entries(value)) out[key][form] = toLacinka(text);
    }
  }
  return out;
}

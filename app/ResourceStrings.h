/*
 * Lists every message once in the X-macro RUVO_RESOURCE_STRINGS and expands that list into
 * TResourceString, so each identifier is the index of its entry. ResourceStrings.cpp expands the
 * same list into its table of names and Finnish texts, which keeps both in one order. Callers get
 * a message by identifier from RS or RSFormat, as the current translation or else the Finnish
 * text. TranslateResourceStrings fills in translations from a lookup and ResetResourceStrings
 * empties them, so RS answers in Finnish until a translation is applied.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Every message of the program: identifier and Finnish text. The catalogue finds a translation
// by "mainform.<identifier>" first and by the Finnish text second.
#define RUVO_RESOURCE_STRINGS(X) \
    X(rsadultfirstvisit, "Aikuinen, ensimmäinen käynti") \
    X(rsadultsubsequentvisit, "Aikuinen, jatkokäynti") \
    X(rschildfirstvisit, "Lapsi, ensimmäinen käynti") \
    X(rschildsubsequentvisit, "Lapsi, jatkokäynti") \
    X(rsanimalfirstvisit, "Eläin, ensimmäinen käynti") \
    X(rsanimalsubsequentvisit, "Eläin, jatkokäynti") \
    X(rsallfields, "Kaikki tiedot") \
    X(rsoverduefees, "Viivästysmaksut") \
    X(rsinvoicetypevisit, "Käynti") \
    X(rsdatabaseinuse, \
      "Tietokantaa %s käyttää jo toinen käynnissä oleva Ruvo. Tämä ohjelma suljetaan, jotta kumpikaan ei " \
      "kirjoittaisi toisen muutosten päälle.") \
    X(rsdatabasebusytitle, "Tietokanta lukittu") \
    X(rsdatabasewaiting, "Tietokanta on toisen ohjelman käytössä. Odotetaan...") \
    X(rsdatabasebusyfailed, \
      "Tietokanta on toisen ohjelman käytössä, joten toimintoa ei voitu tehdä. Sulje toinen ohjelma ja yritä " \
      "uudelleen.") \
    X(rsdatabasebusyprompt, "Tietokanta on jonkin toisen ohjelman käytössä. Yritetään uudelleen?") \
    X(rsdate, "Päivämäärä") \
    X(rspainassessment, "Kipuarvio") \
    X(rsvisitreason, "Käynnin syy") \
    X(rshistory, "Historia") \
    X(rsirritants, "Ärsyttävät tekijät") \
    X(rsmitigants, "Helpottavat tekijät") \
    X(rsexamination, "Tutkimus") \
    X(rsinterview, "Haastattelu") \
    X(rsfindings, "Merkittävät löydökset") \
    X(rsimages, "Kuvat") \
    X(rsageweightheight, "Ikä, pituus, paino") \
    X(rspayment, "Maksutiedot") \
    X(rsdiagnosis, "Työhypoteesi") \
    X(rsprognosis, "Prognoosi") \
    X(rsplan, "Suunnitelma") \
    X(rstreatment, "Hoito") \
    X(rsinfo, "Lisätiedot") \
    X(rsconsiderations, "Erityistä huomioitavaa") \
    X(rsetiology, "Etiologia") \
    X(rschanges, "Muutokset") \
    X(rssummary, "Yhteenveto") \
    X(rsunknownvisitfield, "Tuntematon käynnin kenttä \"%s\" ohitettiin.") \
    X(rsvisitchangeunreadable, "Käynnin muutoshistorian merkintää (%s) ei voitu lukea: %s. Käyntiä ei palautettu.") \
    X(rspassworddialogtitle, "Salasana") \
    X(rspassworddialogprompt, "Syötä salasana") \
    X(rsnopreviousdatabase, "Aikaisempaa tietokantaa ei löytynyt. Uusi tietokanta on luotu.") \
    X(rsdbversioncheckfailed, "Tietokannan version tarkistus epäonnistui (%s).") \
    X(rsdatabaseupgraded, "Tietokanta on päivitetty.") \
    X(rsdbmaintenancefailed, \
      "Tietokannan ylläpitotoiminto epäonnistui (%s). Tietokannan eheys on vaarantunut. Ota yhteys tukeen.") \
    X(rserrordlgtitle, "Virhe") \
    X(rslanguagechanged, \
      "Language has been changed. The new language will take effect when the program is restarted.") \
    X(rsok, "Ok") \
    X(rscancel, "Peruuta") \
    X(rsyes, "Kyllä") \
    X(rsno, "Ei") \
    X(rsfrontpage, "Etusivu") \
    X(rssearchclienttitle, "Asiakkaan haku") \
    X(rsselectclienttitle, "Asiakkaan valinta") \
    X(rsbreadcrumbclientsearch, "Haku") \
    X(rsbreadcrumbclientlist, "Asiakkaat") \
    X(rsprintoutstitle, "Tulosteet") \
    X(rssearchinvoicetitle, "Laskun haku") \
    X(rsselectinvoicetitle, "Laskun valinta") \
    X(rsbreadcrumbinvoicesearch, "Haku") \
    X(rsbreadcrumbinvoicelist, "Laskut") \
    X(rssettingstitle, "Asetukset") \
    X(rssaving, "Tallentaa...") \
    X(rsfemale, "nainen") \
    X(rsmale, "mies") \
    X(rssingle, "sinkku") \
    X(rsnotmarried, "naimaton") \
    X(rsregisteredrelationship, "rekisteröidyssä parisuhteessa") \
    X(rscohabitating, "avoliitossa") \
    X(rsmarried, "naimisissa") \
    X(rsseparated, "asumuserossa") \
    X(rsdivorced, "eronnut") \
    X(rswidowed, "leski") \
    X(rsengaged, "kihloissa") \
    X(rsannulled, "mitätöity") \
    X(rsdeceased, "kuollut") \
    X(rsclienthistory, "Asiakkaan %d muutoshistoria") \
    X(rsdeleted, "poistettu") \
    X(rsclienttitle, "Asiakastiedot") \
    X(rsattachmenttoolarge, "Tiedosto on liian suuri tallennettavaksi tietokantaan. Suurin mahdollinen koko on %s.") \
    X(rsopenattachment, "Avaa liite") \
    X(rsattachmentopenfailed, \
      "Liitetiedostoa ei voitu avata. Tiedostotyypille ei ehkä ole ohjelmaa. Kopio on tallennettu tiedostoon %s") \
    X(rsreportloadfailed, "Raportin lataus epäonnistui") \
    X(rspreviewtitle, "Esikatselu") \
    X(rspreviewfirstpage, "Ensimmäinen") \
    X(rspreviewpreviouspage, "Edellinen") \
    X(rspreviewnextpage, "Seuraava") \
    X(rspreviewlastpage, "Viimeinen") \
    X(rspreviewpage, "Sivu %d / %d") \
    X(rspreviewzoom, "Suu&rennos") \
    X(rspreviewwholepage, "Koko sivu") \
    X(rspreviewpagewidth, "Sivun leveys") \
    X(rspreviewprint, "&Tulosta...") \
    X(rspreviewsavepdf, "Tallenna &PDF...") \
    X(rspreviewclose, "S&ulje") \
    X(rspreviewsavepdftitle, "Tallenna PDF-tiedostona") \
    X(rspreviewpdffilter, "PDF-tiedostot (*.pdf)") \
    X(rspreviewdefaultfilename, "Raportti") \
    X(rspreviewpdfsavefailed, "PDF-tiedoston tallennus epäonnistui") \
    X(rspreviewprintfailed, "Tulostus epäonnistui") \
    X(rssizebytes, "B") \
    X(rssizekilobytes, "kB") \
    X(rssizemegabytes, "MB") \
    X(rsbigattachment, "Suuri liitetiedosto") \
    X(rsbigattachmentprompt, \
      "Suurten liitetiedostojen käsittely on hidasta ja kasvattaa varmuuskopion kokoa huomattavasti. Jatketaanko silti?") \
    X(rsdeleteattachment, "Poista liite") \
    X(rsdeleteattachmentprompt, "Poistetaanko liitetiedosto? Liitetiedoston poistoa ei voi perua.") \
    X(rslastbackup, "Viimeisin varmuuskopio luotu %s") \
    X(rsnobackup, \
      "Tietokannasta ei ole vielä luotu yhtään varmuuskopiota. Säännöllinen varmuuskopiointi turvaa tietojen säilymisen.") \
    X(rsdatabasedamaged, \
      "Tietokantatiedosto on vahingoittunut. Viimeisimmän varmuuskopion voi palauttaa sen tilalle. (%s)") \
    X(rsnotadate, "Ei kelvollinen päivämäärä") \
    X(rsinvalidsearchdate, "Kentän \"%s\" päivämäärä \"%s\" ei ole kelvollinen. Korjaa tai tyhjennä se.") \
    X(rsvisitdatebegin, "Käynyt ajalla (alku)") \
    X(rsvisitdateend, "Käynyt ajalla (loppu)") \
    X(rsvisithistory, "Käynnin %d muutoshistoria") \
    X(rsselectrowfirst, "Valitse rivi ensin") \
    X(rsvisitdescription, "Kuvaus (laskulla)") \
    X(rssamevisittype, "(sama)") \
    X(rsbodyimage1, "Kehotausta 1") \
    X(rsbodyimage2, "Kehotausta 2") \
    X(rsbodyimageblank, "Ei taustaa") \
    X(rsdrawcolor, "Piirtoväri") \
    X(rsdrawmode, "Piirrä") \
    X(rserasemode, "Pyyhi") \
    X(rsclearimage, "Tyhjennä") \
    X(rsinvoicestatusunsent, "Lähettämättä") \
    X(rsinvoicestatussent, "Lähetetty") \
    X(rsinvoicestatusfirstreminder, "1. huomautus") \
    X(rsinvoicestatussecondreminder, "2. huomautus") \
    X(rsinvoicestatusincollection, "Perinnässä") \
    X(rsinvoicestatuspaid, "Maksettu") \
    X(rsinvoicestatusannulled, "Mitätöity") \
    X(rsinvoicesearchstatusopen, "Avoimet") \
    X(rsinvoicesearchstatusall, "Kaikki") \
    X(rsinvoicesearchstatusunsent, "Lähettämättömät") \
    X(rsinvoicesearchstatussent, "Lähetetyt") \
    X(rsinvoicesearchstatusonlyoverduesent, "Vain myöhässä olevat lähetetyt") \
    X(rsinvoicesearchstatusreminded, "Muistutetut") \
    X(rsinvoicesearchstatusincollection, "Perintään siirretyt") \
    X(rsinvoicesearchstatuspaid, "Maksetut") \
    X(rsinvalidinvoicenumber, "Virheellinen laskun numero.") \
    X(rsinvoicenumberinuse, "Laskun numero %d on jo käytössä.") \
    X(rsinvoicestatuschangetitle, "Laskun tila") \
    X(rsconfirminvoicedvisitchange, \
      "Käynti on laskulla %d (%s), ja muutos muuttaa laskun summaa. Muutetaanko käynnin maksutietoja?") \
    X(rsinvalidoverduefees, \
      "Huomautusmaksu ja korko on euromäärä, joka ei ole negatiivinen, esimerkiksi 5,03. Laskulle jää aiempi määrä.") \
    X(rsconfirminvoicepaid, "Lasku %d merkitään maksetuksi, ja sen käynnit (%d) merkitään samalla maksetuiksi.") \
    X(rsconfirminvoiceunpaid, \
      "Lasku %d ei ole enää maksettu: sen käynneille (%d) palautetaan maksut, jotka niillä oli ennen laskun maksua.") \
    X(rsconfirminvoiceannulled, "Lasku %d mitätöidään, ja sen käynnit (%d) voi sen jälkeen laskuttaa uudelleen.") \
    X(rsconfirminvoicerevived, \
      "Mitätöity lasku %d otetaan taas käyttöön, ja sen käynnit (%d) kuuluvat jälleen siihen.") \
    X(rsconfirminvoicerevivedbilled, "Käynneistä %d on jo toisella laskulla, joten ne laskutettaisiin kahdesti.") \
    X(rsconfirmcontinue, "Jatketaanko?") \
    X(rsnoinvoicablevisits, "Ei laskutettavia käyntejä") \
    X(rsinvoicetitle, "Laskun tiedot") \
    X(rsinvoicehistory, "Laskun %d muutoshistoria") \
    X(rschangeinvoicenumber, "Vaihda laskun numero") \
    X(rschangeinvoicenumberprompt, "Uusi laskun numero:") \
    X(rsoverduefeesnoduedate, "Laskulla ei ole eräpäivää, joten viivästysmaksua ei voi laskea. Aseta ensin eräpäivä.") \
    X(rsguardianisself, "Asiakas ei voi olla itsensä huoltaja.") \
    X(rsnodatainimportfile, \
      "Tiedostosta ei löytynyt yhtään sopivaa riviä. Tarkista asetuksista tiedoston muotoon liittyvät valinnat.") \
    X(rsinvaliddate, "Päivämäärän muoto tuntematon") \
    X(rsinvoicenotfound, "Ei laskua viitenumerolla") \
    X(rsmultipleinvoiceswithsamereferencenumber, "Useita samalla viitenumerolla!") \
    X(rsmarkedaspaidearlier, "Merkitty maksetuksi aiemmin") \
    X(rsinvoiceinwrongstate, "Lasku väärässä tilassa (%s)") \
    X(rsinvoiceamountinvalid, "Maksun muoto tuntematon") \
    X(rsinvoiceamountdoesnotmatch, "Maksun määrä ei täsmää") \
    X(rsinvoicemarkedaspaid, "Merkitty maksetuksi") \
    X(rsinvoiceamountmissing, "Maksun määrä puuttuu") \
    X(rsimportcolumncount, "Rivillä on %d saraketta, tiedoston riveillä %d") \
    X(rspaymentnotstored, "Ei merkitty: tallennus keskeytyi") \
    X(rsimportfileunreadable, "Tiedostoa \"%s\" ei voitu lukea (%s).") \
    X(rsexportinvoicegrouped, "Laskujen tiedot arvonlisäveroittain") \
    X(rsexportinvoiceitems, "Laskurivien tiedot") \
    X(rsexportinvoicesummary, "Vain laskujen summatiedot") \
    X(rsexportcp1252, "Windows-1252 (Excel ym.)") \
    X(rsexportutf8, "UTF-8 (Unicode)") \
    X(rsexportcolumnclientname, "Asiakkaan nimi") \
    X(rsexportcolumnclientemail, "Sähköpostiosoite") \
    X(rsexportcolumnclientphone, "Puhelinnumero") \
    X(rsexportcolumnclientaddress, "Osoite") \
    X(rsexportcolumninvoicenumber, "Laskun numero") \
    X(rsexportcolumninvoicedate, "Laskun pvm") \
    X(rsexportcolumninvoicestatus, "Laskun tila") \
    X(rsexportcolumnreferencenumber, "Viitenumero") \
    X(rsexportcolumnvisitdate, "Käyntipvm") \
    X(rsexportcolumndescription, "Kuvaus") \
    X(rsexportcolumnvatpercent, "ALV%") \
    X(rsexportcolumnnet, "Veroton yhteensä") \
    X(rsexportcolumnvat, "ALV") \
    X(rsexportcolumngross, "Verollinen yhteensä") \
    X(rsexportdone, "Vienti valmis") \
    X(rsexportwritefailed, "Tiedostoon \"%s\" kirjoittaminen epäonnistui (%s). Vientiä ei tallennettu.") \
    X(rsexportcharactersreplaced, \
      "Kaikkia merkkejä ei voi tallentaa Windows-1252-merkistöllä: %s. Ne korvataan tiedostossa lähimmällä " \
      "kirjaimella tai kysymysmerkillä. Viedäänkö silti? Valitse merkistöksi UTF-8, jos merkit on säilytettävä.") \
    X(rssavechanges, "Tallennetaanko muutokset?") \
    X(rsguardianisdependent, \
      "Valittu asiakas on tämän asiakkaan huollettava, joten hän ei voi olla tämän asiakkaan huoltaja.") \
    X(rsvisitcaption, "Käynti - %s") \
    X(rsvisittitle, "Käynnin tiedot") \
    X(rsvisitdeleted, "Käynti poistettu")

// Identifiers numbered from 0 in list order: rsadultfirstvisit is 0, rsadultsubsequentvisit is 1,
// and so on. rsCount follows the last entry, so it equals the number of messages and sizes the
// tables in ResourceStrings.cpp. It names no message and must not be passed to RS, which indexes
// those tables directly. Adding, removing or moving an entry renumbers every entry after it, so a
// stored number could then point at another message; the names, which catalogues key on, are
// unaffected.
enum TResourceString : int
{
// Each X(name, text) entry expands to "name,", one enumerator per message; the text is dropped
// here and used only by the table in ResourceStrings.cpp.
#define RUVO_RS_ENUM(name, text) name,
    // A duplicate name fails to compile here, as two enumerators cannot share one, but a duplicate
    // text is allowed. rsbreadcrumbclientsearch and rsbreadcrumbinvoicesearch both carry "Haku"
    // and differ only in their keys. When a catalogue has no entry for either key, both get the
    // same translation from the lookup by text.
    RUVO_RESOURCE_STRINGS(RUVO_RS_ENUM)
#undef RUVO_RS_ENUM
        rsCount
};

// The text in the language of this run.
QString RS(TResourceString id);
// RS with its "%s"/"%d" place holders filled in order.
QString RSFormat(TResourceString id, const QStringList& args);

// The identifier as written in the list, from the # stringizing in the table, e.g. "rsok".
// TranslateResourceStrings prefixes it with "mainform." to form the key a catalogue is searched by
// first. The pointer is to a string literal and stays valid for the whole run.
const char* ResourceStringName(TResourceString id);
// The built-in text decoded from UTF-8, whatever translation is in effect. RS gives the same text
// when no translation applies to the message. Not every built-in text is Finnish:
// rslanguagechanged is in English.
QString ResourceStringFinnish(TResourceString id);

// Gives each string the translation that lookup finds for ("mainform.<name>", Finnish text);
// an empty answer keeps the current text. A later call overrides an earlier one.
void TranslateResourceStrings(const std::function<QString(const QByteArray& key, const QString& finnish)>& lookup);
// Back to the built-in Finnish texts.
void ResetResourceStrings();
